#include "ErrorTable.h"

#include "Errors.h"

#include <QRegularExpression>

#include <cstring>
#include <optional>

namespace ErrorTable {

namespace {

// One row: the number, words the library's text must hold for the row to apply (empty: any),
// and the sentence. A sentence names the place through {where} (server and port, or the local
// socket), {host}, {port}, {socket}, {db}, {user} and {quoted} (the first name the words quote);
// {tls} adds the hint for an account that wants an encrypted session, when this one was not.
// A row with a write sentence says that instead for a save or a delete.
struct Row
{
    unsigned code;
    const char *wordsHold;
    const char16_t *sentence;
    const char16_t *writeSentence = nullptr;
    // A row for one stage only (Read here stands for any).
    std::optional<Stage> onlyAt = std::nullopt;
};

// The words of a refused TCP connection, or its quick failure (see Place::refusedAtOnce).
constexpr char kRefused[] = "\x01refused";

constexpr char16_t kUnchanged[] = u" ข้อมูลยังไม่ถูกเปลี่ยนแปลง";

// Sentences that more than one number stands for.
constexpr char16_t kRefusedAtPort[] =
    u"เซิร์ฟเวอร์ {host} ปฏิเสธการเชื่อมต่อที่พอร์ต {port}: เครื่องเปิดอยู่ แต่ไม่มีฐานข้อมูลรอรับที่พอร์ตนี้ "
    u"ตรวจว่าบริการฐานข้อมูลทำงานอยู่และหมายเลขพอร์ตถูกต้อง";
constexpr char16_t kUnreachable[] = u"ติดต่อเซิร์ฟเวอร์ {host} ที่พอร์ต {port} ไม่ได้ เครื่องเซิร์ฟเวอร์อาจปิดอยู่ ที่อยู่อาจผิด "
                                    u"หรือไฟร์วอลล์กั้นพอร์ตนี้ไว้ ตรวจว่าเครื่องเซิร์ฟเวอร์เปิดอยู่และเครื่องนี้ต่อเครือข่ายได้";
constexpr char16_t kAccountRefused[] = u"เซิร์ฟเวอร์ {host} ไม่ยอมรับชื่อผู้ใช้ {user} หรือรหัสผ่าน ตรวจชื่อผู้ใช้และรหัสผ่าน "
                                       u"(ตัวพิมพ์เล็กและใหญ่ต่างกัน){tls}";
constexpr char16_t kHostMismatch[] =
    u"ใบรับรองของเซิร์ฟเวอร์ไม่ได้ออกให้ชื่อ {host} จึงไม่เชื่อมต่อ: อาจไม่ใช่เซิร์ฟเวอร์ของสำนักงาน "
    u"ตรวจว่าชื่อเซิร์ฟเวอร์ในหน้าตั้งค่าตรงกับชื่อในใบรับรอง";
constexpr char16_t kReadOnly[] = u"เซิร์ฟเวอร์ฐานข้อมูลเปิดให้อ่านได้อย่างเดียว (read-only) จึงบันทึกหรือลบไม่ได้ในขณะนี้ "
                                 u"ให้ผู้ดูแลระบบตรวจเซิร์ฟเวอร์";
constexpr char16_t kDiskFull[] = u"ดิสก์ของเซิร์ฟเวอร์ฐานข้อมูลเต็ม ให้ผู้ดูแลระบบเพิ่มที่ว่างบนดิสก์ของเซิร์ฟเวอร์";
constexpr char16_t kNoMemory[] = u"หน่วยความจำของเซิร์ฟเวอร์ฐานข้อมูลไม่พอ ให้ผู้ดูแลระบบตรวจเซิร์ฟเวอร์";
constexpr char16_t kNoRights[] = u"ผู้ใช้ {user} ไม่มีสิทธิ์ทำรายการนี้กับตารางของโปรแกรม ให้ผู้ดูแลระบบให้สิทธิ์ "
                                 u"SELECT, INSERT, UPDATE และ DELETE";
constexpr char16_t kLost[] = u"การเชื่อมต่อกับเซิร์ฟเวอร์ {where} ขาดหาย เครือข่ายหรือเซิร์ฟเวอร์อาจขัดข้อง กรุณาลองอีกครั้ง";

// Ordered: the first row whose number and words match is the one used.
const Row kRows[] = {
    // The server cannot be reached: its socket absent, refused at the port, or silent. The library
    // gives one number for a local socket and TCP alike, and often the same words for a refusal
    // and a timeout: a refusal is known by its errno or by the connection's quick answer.
    {2002, "socket",
     u"ติดต่อเซิร์ฟเวอร์ฐานข้อมูลในเครื่องนี้ทาง {socket} ไม่ได้ บริการฐานข้อมูลอาจปิดอยู่ "
     u"ตรวจว่าบริการ MariaDB หรือ MySQL ของเครื่องนี้ทำงานอยู่"},
    {2002, kRefused, kRefusedAtPort},
    {2002, "", kUnreachable},
    {2003, kRefused, kRefusedAtPort},
    {2003, "", kUnreachable},
    {2013, "handshake", kUnreachable, nullptr, Stage::Connect},
    {2005, "", u"ไม่พบเครื่องชื่อ {host} ในเครือข่าย ตรวจชื่อหรือที่อยู่ของเซิร์ฟเวอร์ในหน้าตั้งค่าการเชื่อมต่อ"},
    // The account.
    {1045, "", kAccountRefused},
    {1698, "", kAccountRefused},
    {4151, "", u"บัญชีผู้ใช้ {user} ถูกระงับไว้ ให้ผู้ดูแลระบบปลดการระงับบัญชีนี้"},
    {1130, "",
     u"เซิร์ฟเวอร์ {host} ไม่อนุญาตให้เครื่องนี้เชื่อมต่อด้วยชื่อผู้ใช้นี้ "
     u"ให้ผู้ดูแลระบบเพิ่มสิทธิ์การเข้าจากเครื่องนี้"},
    {1129, "",
     u"เซิร์ฟเวอร์ {host} ระงับการเชื่อมต่อจากเครื่องนี้ไว้ เพราะเชื่อมต่อผิดพลาดหลายครั้ง "
     u"ให้ผู้ดูแลระบบปลดการระงับ (mariadb-admin flush-hosts)"},
    // A user with rights on some databases only is told of a missing one as of one without rights.
    {1044, "",
     u"ผู้ใช้ {user} ไม่มีสิทธิ์ใช้ฐานข้อมูล {db} หรือไม่มีฐานข้อมูลชื่อนี้บนเซิร์ฟเวอร์ {host} "
     u"ตรวจชื่อฐานข้อมูลในหน้าตั้งค่าการเชื่อมต่อ หรือให้ผู้ดูแลระบบให้สิทธิ์"},
    {1049, "",
     u"ไม่มีฐานข้อมูลชื่อ {db} บนเซิร์ฟเวอร์ {host} ตรวจชื่อฐานข้อมูลในหน้าตั้งค่าการเชื่อมต่อ "
     u"หรือให้ผู้ดูแลระบบสร้างฐานข้อมูลนี้"},
    {2059, "",
     u"เซิร์ฟเวอร์ {host} ขอวิธีตรวจรหัสผ่านที่โปรแกรมนี้ไม่มี ให้ผู้ดูแลระบบตั้งบัญชี {user} "
     u"ให้ใช้รหัสผ่านแบบปกติ"},
    {1524, "",
     u"เซิร์ฟเวอร์ {host} ขอวิธีตรวจรหัสผ่านที่ไม่ได้เปิดใช้ ให้ผู้ดูแลระบบตั้งบัญชี {user} "
     u"ให้ใช้รหัสผ่านแบบปกติ"},
    // Encryption.
    // The library's words for a certificate that does not name the host connected to.
    {2026, "Validation of SSL server certificate", kHostMismatch},
    {2026, "hostname", kHostMismatch},
    {2026, "host name", kHostMismatch},
    {2026, "does not support",
     u"เซิร์ฟเวอร์ {host} ไม่รองรับการเชื่อมต่อแบบเข้ารหัส ซึ่งการตั้งค่าบังคับไว้ "
     u"ให้ผู้ดูแลระบบเปิด TLS บนเซิร์ฟเวอร์"},
    {2026, "expired", u"ใบรับรองของเซิร์ฟเวอร์ {host} หมดอายุแล้ว จึงไม่เชื่อมต่อ ให้ผู้ดูแลระบบออกใบรับรองใหม่"},
    {2026, "certificate",
     u"ใบรับรองของเซิร์ฟเวอร์ {host} ไม่ได้ออกโดย CA ในไฟล์ใบรับรองที่เลือก จึงไม่เชื่อมต่อ: "
     u"อาจไม่ใช่เซิร์ฟเวอร์ของสำนักงาน ตรวจไฟล์ใบรับรอง CA ในหน้าตั้งค่าการเชื่อมต่อ"},
    {2026, "",
     u"ตั้งการเชื่อมต่อแบบเข้ารหัส (TLS) กับเซิร์ฟเวอร์ {host} ไม่สำเร็จ "
     u"ตรวจไฟล์ใบรับรองและการตั้งค่าการเข้ารหัส"},
    {3159, "", u"เซิร์ฟเวอร์ {host} รับเฉพาะการเชื่อมต่อแบบเข้ารหัส เลือกการเข้ารหัสในหน้าตั้งค่าการเชื่อมต่อ"},
    // The server's limits and state.
    {1040, "",
     u"เซิร์ฟเวอร์ {host} มีผู้เชื่อมต่อเต็มจำนวนแล้ว กรุณาลองใหม่ภายหลัง "
     u"หรือให้ผู้ดูแลระบบเพิ่มจำนวนที่รับได้ (max_connections)"},
    {1203, "", u"ผู้ใช้ {user} เชื่อมต่อครบจำนวนที่ได้รับอนุญาตแล้ว ปิดโปรแกรมที่เปิดค้างไว้บนเครื่องอื่นแล้วลองใหม่"},
    {1226, "", u"ผู้ใช้ {user} ใช้การเชื่อมต่อหรือคำสั่งครบจำนวนที่ได้รับอนุญาตแล้ว กรุณาลองใหม่ภายหลัง"},
    {1290, "read", kReadOnly},
    {1836, "", kReadOnly},
    {1114, "", u"ตาราง {quoted} ในฐานข้อมูลเต็ม เก็บรายการเพิ่มไม่ได้ ให้ผู้ดูแลระบบเพิ่มที่ว่างบนดิสก์ของเซิร์ฟเวอร์"},
    {1021, "", kDiskFull},
    {3, "28", kDiskFull},
    {1030, "28", kDiskFull},
    {1041, "", kNoMemory},
    {1037, "", kNoMemory},
    {2008, "", u"หน่วยความจำของเครื่องนี้ไม่พอสำหรับการเชื่อมต่อฐานข้อมูล ปิดโปรแกรมอื่นแล้วลองใหม่"},
    // Rights on the program's tables.
    {1142, "", kNoRights},
    {1143, "", kNoRights},
    // Other sessions.
    {1205, "", u"ข้อมูลนี้กำลังถูกผู้อื่นใช้งานอยู่ จึงอ่านไม่ได้ในขณะนี้ กรุณาลองอีกครั้งภายหลัง",
     u"รายการนี้กำลังถูกผู้อื่นใช้งานอยู่ จึงบันทึกหรือลบไม่ได้ในขณะนี้ ข้อมูลยังไม่ถูกเปลี่ยนแปลง "
     u"ทำรายการนี้อีกครั้งได้ภายหลัง"},
    {1213, "", u"ข้อมูลนี้ชนกับการทำรายการของผู้อื่นพอดี กรุณาลองอีกครั้ง",
     u"รายการนี้ชนกับการบันทึกของผู้อื่นพอดี ข้อมูลยังไม่ถูกเปลี่ยนแปลง กรุณาลองอีกครั้ง"},
    // A session lost while it opened (a statement's lost session says more: see Connection).
    {2006, "", kLost},
    {2013, "", kLost},
    {2055, "", kLost},
    {1927, "", u"เซิร์ฟเวอร์ {where} ตัดการเชื่อมต่อนี้ กรุณาลองอีกครั้ง"},
    {4031, "", u"เซิร์ฟเวอร์ {where} ตัดการเชื่อมต่อที่ไม่ได้ใช้งานนาน กรุณาลองอีกครั้ง"},
};

// The SIGNAL of a trigger or a function: its text is the database's own message.
constexpr unsigned kSignal = 1644;

bool holds(const Row &r, const QString &words, const Place &p)
{
    if (r.wordsHold == kRefused)
        return p.socket.isEmpty() && (p.refusedAtOnce || words.contains(QLatin1String("(111)")) ||
                                      words.contains(QLatin1String("(10061)")));
    return words.contains(QLatin1String(r.wordsHold), Qt::CaseInsensitive);
}

const Row *rowFor(unsigned code, const QString &words, const Place &p, Stage stage)
{
    for (const Row &r : kRows)
        if (r.code == code && (!r.onlyAt || *r.onlyAt == stage) && holds(r, words, p)) return &r;
    return nullptr;
}

QString orUnexplained(const QString &words)
{
    return words.isEmpty() ? QStringLiteral("ฐานข้อมูลแจ้งข้อผิดพลาดโดยไม่ระบุรายละเอียด") : words;
}

QString firstQuoted(const QString &words)
{
    static const QRegularExpression quoted(QStringLiteral("['`\"]([^'`\"]+)['`\"]"));
    const QRegularExpressionMatch m = quoted.match(words);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString filled(QString text, const QString &words, const Place &p)
{
    const QString where =
        p.socket.isEmpty() ? QStringLiteral("%1 พอร์ต %2").arg(p.host).arg(p.port) : p.socket;
    const QString tls = p.encrypted ? QString()
                                    : QStringLiteral(" หากบัญชีนี้ต้องเชื่อมต่อแบบเข้ารหัส ให้เลือก "
                                                     "\"บังคับเข้ารหัสและตรวจสอบเซิร์ฟเวอร์\" ในหน้าตั้งค่าการเชื่อมต่อ");
    text.replace(QLatin1String("{where}"), where);
    text.replace(QLatin1String("{host}"), p.host.isEmpty() ? QStringLiteral("localhost") : p.host);
    text.replace(QLatin1String("{port}"), QString::number(p.port));
    text.replace(QLatin1String("{socket}"), p.socket);
    text.replace(QLatin1String("{db}"), p.database);
    text.replace(QLatin1String("{user}"), p.user);
    text.replace(QLatin1String("{quoted}"), firstQuoted(words));
    text.replace(QLatin1String("{tls}"), tls);
    return text;
}

QString general(const Place &p, Stage stage)
{
    switch (stage) {
    case Stage::Connect:
        return filled(QStringLiteral("เชื่อมต่อฐานข้อมูลที่ {where} ไม่ได้ ให้ผู้ดูแลระบบตรวจข้อความด้านล่าง"), {}, p);
    case Stage::Read:
        return QStringLiteral("ฐานข้อมูลไม่ยอมให้อ่านข้อมูลนี้ ให้ผู้ดูแลระบบตรวจข้อความด้านล่าง");
    case Stage::Write:
        return QStringLiteral("ฐานข้อมูลไม่รับรายการนี้") + QString::fromUtf16(kUnchanged) +
               QStringLiteral(" ให้ผู้ดูแลระบบตรวจข้อความด้านล่าง");
    }
    return {};
}

} // namespace

QString detail(unsigned code, const QString &words)
{
    return QStringLiteral("\n(%1: %2)").arg(code).arg(orUnexplained(words));
}

bool knows(unsigned code)
{
    for (const Row &r : kRows)
        if (r.code == code) return true;
    return code == kSignal;
}

QString message(unsigned code, const QString &words, const Place &place, Stage stage)
{
    if (code == kSignal) return orUnexplained(words);
    const Row *row = rowFor(code, words, place, stage);
    if (!row) return general(place, stage) + detail(code, words);
    const char16_t *sentence =
        stage == Stage::Write && row->writeSentence ? row->writeSentence : row->sentence;
    QString text = filled(QString::fromUtf16(sentence), words, place);
    // A refused save or delete changed nothing; the clerk is told so where the sentence does not.
    if (stage == Stage::Write && !text.contains(QString::fromUtf16(kUnchanged).trimmed()) &&
        !DbError::isConnectionLostCode(QString::number(code)))
        text += QString::fromUtf16(kUnchanged);
    return text + detail(code, words);
}

} // namespace ErrorTable
