/*
 * Draws made-up names, amounts, dates and document texts in Thai from one 64-bit state. The
 * drawing methods all come down to next(), either through below() for an index or a count or
 * directly for an amount, so a value depends on the seed and on the draws made before it. Adding
 * or removing a draw therefore changes what later calls return. projectCode() and requisitionNo()
 * draw nothing and only format what they are given.
 */
#include "Generator.h"

namespace {

// pick() takes a list's length from its array type, so adding, removing or moving an entry changes
// which text a given seed draws.
const char *const buildings[] = {
    "อาคารเรียน 3 ชั้น 12 ห้องเรียน",
    "อาคารสำนักงาน 2 ชั้น",
    "ถนนคอนกรีตเสริมเหล็ก กว้าง 5 เมตร",
    "สะพานคอนกรีตเสริมเหล็ก",
    "ระบบประปาหมู่บ้านแบบบาดาล",
    "รางระบายน้ำคอนกรีตเสริมเหล็ก",
    "ศาลาอเนกประสงค์",
    "อาคารหอพักนักศึกษา 4 ชั้น",
    "ลานกีฬาอเนกประสงค์",
    "โรงอาหารพร้อมห้องครัว",
    "ห้องน้ำสาธารณะ",
    "ถนนลาดยางแอสฟัลต์ติกคอนกรีต",
    "เขื่อนป้องกันตลิ่ง",
    "อาคารศูนย์พัฒนาเด็กเล็ก",
    "หอประชุมอเนกประสงค์",
    "ฝายน้ำล้นคอนกรีตเสริมเหล็ก",
    "อาคารผู้ป่วยนอก 5 ชั้น",
    "โกดังเก็บพัสดุ",
    "รั้วคอนกรีตพร้อมประตูทางเข้า",
    "ปรับปรุงภูมิทัศน์และทางเดินเท้า",
};
const char *const villages[] = {
    "บ้านหนองบัว", "บ้านโนนสูง", "บ้านดอนแดง", "บ้านห้วยทราย", "บ้านนาคำ",  "บ้านสระแก้ว", "บ้านโคกสว่าง", "บ้านหนองแวง",
    "บ้านท่าช้าง",  "บ้านป่าตาล", "บ้านแม่ริม",   "บ้านเชียงยืน",  "บ้านหัวฝาย", "บ้านทุ่งใหญ่",  "บ้านคลองเตย", "บ้านวังน้ำเย็น",
};
const char *const tambons[] = {
    "หนองบัว", "ในเมือง", "ศิลา",    "บ้านเป็ด", "ท่าพระ",  "พระลับ",  "เมืองเก่า",
    "สำราญ",  "บ้านค้อ",  "โนนท่อน", "แดงใหญ่", "บึงเนียม", "ดอนช้าง", "โคกสี",
};
const char *const provinces[] = {
    "ขอนแก่น", "อุดรธานี", "นครราชสีมา", "เชียงใหม่",   "ลำปาง",     "สุรินทร์",  "ชลบุรี",
    "สงขลา",  "นครปฐม", "พิษณุโลก",    "อุบลราชธานี", "มหาสารคาม", "ร้อยเอ็ด", "กาฬสินธุ์",
};
const char *const companies[] = {
    "เจริญชัยการโยธา", "ศรีสวัสดิ์ก่อสร้าง", "รุ่งเรืองวัสดุ", "ทองคำคอนสตรัคชั่น", "สยามคอนกรีต",
    "พัฒนาเหล็กไทย",   "อีสานวิศวกรรม",  "เพชรไพลิน",  "มั่นคงค้าวัสดุ",      "นำชัยทรานสปอร์ต",
};
const char *const receiptTexts[] = {
    "ค่าจ้างก่อสร้าง",     "ค่าจ้างก่อสร้าง งวดที่ %1",  "เงินล่วงหน้าค่าจ้าง 15%",          "ค่างานเพิ่มเติมตามสัญญาแก้ไข",
    "คืนเงินประกันผลงาน", "ค่าจ้างก่อสร้าง งวดสุดท้าย", "ค่าปรับลดจากการส่งมอบล่าช้า (คืน)",
};
// The repeats are weights: "admin" fills three of the eight places and comes up about three times
// in eight.
const char *const users[] = {
    "admin", "admin", "admin", "สมชาย", "สุดารัตน์", "วิชัย", "กาญจนา", "ประเสริฐ",
};
const char *const firstNames[] = {
    "สมศักดิ์", "บุญมี", "ประยุทธ", "สมหญิง", "มาลี", "ทองใบ", "สุวิทย์", "จันทร์เพ็ญ", "อำนาจ", "วิไลวรรณ",
};
const char *const lastNames[] = {
    "ใจดี", "แสงทอง", "ศรีสุข", "บุญเรือง", "คำแก้ว", "พรหมมา", "สายสุวรรณ", "ทองประเสริฐ",
};
// Each entry has a %1, which paymentDetail() fills without looking for it first.
const char *const materials[] = {
    "ค่าปูนซีเมนต์ปอร์ตแลนด์ %1 ถุง", "ค่าเหล็กเส้น DB16 %1 เส้น", "ค่าทรายหยาบ %1 คิว",        "ค่าหินคลุก %1 คิว",
    "ค่าคอนกรีตผสมเสร็จ %1 คิว",   "ค่าไม้แบบ %1 แผ่น",        "ค่าแรงงานช่างไม้ สัปดาห์ที่ %1", "ค่าเช่ารถแบ็คโฮ %1 วัน",
    "ค่าน้ำมันดีเซล %1 ลิตร",       "ค่าท่อ PVC 4 นิ้ว %1 ท่อน",  "ค่าอิฐมอญ %1 ก้อน",          "ค่าสีทาภายนอก %1 แกลลอน",
    "ค่าแรงงานช่างปูน งวดที่ %1",   "ค่าขนส่งวัสดุ %1 เที่ยว",
};

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

QDate seedPeriodEnd()
{
    return QDate(2026, 12, 31);
}

std::uint64_t Generator::next()
{
    // splitmix64
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    // The state itself only steps by a fixed constant; the mixing is done on a copy and is not
    // written back.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int Generator::below(int bound)
{
    // A bound of 1 or less gives 0 without drawing, so such a call leaves the sequence where it
    // was.
    if (bound <= 1) return 0;
    // The shift leaves 53 bits, never negative, so the remainder lies in 0 to bound - 1: a shifted
    // value of 13 with bound 5 gives 3.
    return int((next() >> 11) % std::uint64_t(bound));
}

int Generator::between(int lo, int hi)
{
    // between(1, 24) is 1 + below(24), so both ends can come up. With hi at or below lo the result
    // is lo.
    return lo + below(hi - lo + 1);
}

Money Generator::amount(std::int64_t loBaht, std::int64_t hiBaht)
{
    // Both ends count: 1 to 2 baht is 100 + 1 = 101 values. hiBaht must not be below loBaht, as
    // the difference is made unsigned and would wrap.
    const std::uint64_t span = std::uint64_t(hiBaht - loBaht) * 100 + 1;
    const std::int64_t satang = loBaht * 100 + std::int64_t((next() >> 11) % span);
    return Money::fromUnits(satang * 100);
}

QDate Generator::dateIn(const QDate &first, int days)
{
    // The first day is one of the days: 365 reaches first + 364, and 0 or 1 gives first itself.
    return first.addDays(below(days));
}

QString Generator::projectCode(int seq, const QDate &start)
{
    // Contract numbers are written with the Buddhist Era year.
    return QStringLiteral("สญ.%1/%2").arg(seq, 4, 10, QLatin1Char('0')).arg(start.year() + 543);
}

// Every pick is a statement of its own: the order in which a compiler evaluates a call's
// arguments is its own choice, and the same seed must draw the same names under any of them.

QString Generator::projectName()
{
    const QString building = u(pick(buildings));
    const QString village = u(pick(villages));
    const QString tambon = u(pick(tambons));
    const QString province = u(pick(provinces));
    return QStringLiteral("ก่อสร้าง%1 %2 ตำบล%3 จังหวัด%4").arg(building, village, tambon, province);
}

QString Generator::clientName()
{
    switch (below(5)) {
    case 0:
        return QStringLiteral("องค์การบริหารส่วนตำบล") + u(pick(tambons));
    case 1:
        return QStringLiteral("เทศบาลตำบล") + u(pick(tambons));
    case 2:
        return QStringLiteral("องค์การบริหารส่วนจังหวัด") + u(pick(provinces));
    case 3:
        return QStringLiteral("โรงเรียน") + u(pick(villages));
    default:
        return QStringLiteral("บริษัท %1 จำกัด").arg(u(pick(companies)));
    }
}

QString Generator::receiptText()
{
    QString t = u(pick(receiptTexts));
    // A text without a place marker skips the second draw; calling arg on it would make Qt print a
    // warning.
    if (t.contains(QLatin1String("%1"))) t = t.arg(between(1, 24));
    return t;
}

QString Generator::user()
{
    return u(pick(users));
}

QString Generator::payee()
{
    switch (below(4)) {
    case 0:
        return QStringLiteral("ร้าน%1").arg(u(pick(companies)));
    case 1:
        return QStringLiteral("ห้างหุ้นส่วนจำกัด %1").arg(u(pick(companies)));
    case 2:
        return QStringLiteral("บริษัท %1 จำกัด").arg(u(pick(companies)));
    default: {
        // A person takes four draws (kind, title, first and last name) where a firm takes two.
        const QString title = below(3) == 0 ? QStringLiteral("นาง") : QStringLiteral("นาย");
        const QString first = u(pick(firstNames));
        const QString last = u(pick(lastNames));
        return QStringLiteral("%1%2 %3").arg(title, first, last);
    }
    }
}

QString Generator::paymentDetail()
{
    const QString material = u(pick(materials));
    return material.arg(between(1, 400));
}

QString Generator::requisitionNo(int seq, const QDate &date)
{
    // Year first, then six digits: 42 in 2024 ends in 2567/000042.
    return QStringLiteral("ขบ.%1/%2").arg(date.year() + 543).arg(seq, 6, 10, QLatin1Char('0'));
}
