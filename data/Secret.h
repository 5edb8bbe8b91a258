#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Zeroing of memory that held a password, so that no copy outlives its use: neither in a crash
// dump nor in memory the allocator hands out again.
namespace Secret {

// Zeroes the bytes in a way the compiler may not leave out.
inline void zero(void *p, std::size_t n)
{
    volatile unsigned char *b = static_cast<volatile unsigned char *>(p);
    while (n--)
        *b++ = 0;
}

// Zeroes the text's characters, and whatever its buffer held beyond them, in place: in every
// copy that shares them, so only where none of those copies is needed any more. The text is
// left empty.
inline void wipe(QString &s)
{
    QString::DataPointer &d = s.data_ptr();
    if (d.d_ptr())
        zero(const_cast<char16_t *>(d.data()), std::size_t(d.size + d.freeSpaceAtEnd()) * sizeof(char16_t));
    s = QString();
}

inline void wipe(QByteArray &b)
{
    QByteArray::DataPointer &d = b.data_ptr();
    if (d.d_ptr()) zero(const_cast<char *>(d.data()), std::size_t(d.size + d.freeSpaceAtEnd()));
    b = QByteArray();
}

// Zeroes a text only where this is its sole copy; a text shared with others is just let go.
inline void release(QString &s)
{
    if (s.isDetached()) wipe(s);
    s = QString();
}

} // namespace Secret
