// Money::parse on any text: an amount it reads fits its column, and its own texts read back as
// the same amount.
#include "Money.h"

#include <QLocale>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto &m : {Money::parse(text), Money::parse(text, QLocale::c())}) {
        if (!m) continue;
        if (m->units() > Money::MaxUnits || m->units() < -Money::MaxUnits) std::abort();
        const auto back = Money::parse(m->toDecimalString());
        if (!back || *back != *m) std::abort();
        const Money satang = m->roundedToSatang();
        if (satang.units() <= Money::MaxUnits && satang.units() >= -Money::MaxUnits) {
            const auto shown = Money::parse(m->toDisplayString(QLocale::c()));
            if (!shown || *shown != satang) std::abort();
        }
    }
    // The server sends amounts in ASCII; there its form and the typed form read alike. (Beyond
    // ASCII they differ on purpose: typed text drops Unicode spaces such as U+0085 around it.)
    const QByteArray latin1 = text.toLatin1();
    for (const char c : latin1) {
        if (static_cast<unsigned char>(c) >= 0x80) return 0;
    }
    const auto server = Money::parse(QLatin1StringView(latin1));
    const auto typed = Money::parse(QString::fromLatin1(latin1));
    if (server.has_value() != typed.has_value() || (server && *server != *typed)) std::abort();
    return 0;
}
