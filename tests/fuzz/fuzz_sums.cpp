// Totals of any amounts against a plain 128-bit sum: the same units while in range, out of range
// exactly when the plain sum overflows, and the decimal text reads back as the same total.
#include "MoneyTotal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MoneyTotal total;
    __int128 reference = 0;
    bool overflow = false;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::int64_t raw;
        std::memcpy(&raw, data + at, 8);
        const std::int64_t units = raw % (Money::MaxUnits + 1);
        // Now and then a total the server might send, past any one amount.
        MoneyTotal term = Money::fromUnits(units);
        __int128 value = units;
        if ((raw & 0xff) == 0x7f) {
            const QByteArray text = (MoneyTotal(Money::fromUnits(units)).toDecimalString().chopped(5) +
                                     QStringLiteral("000000000000000000.0000"))
                                        .toLatin1();
            const auto parsed = MoneyTotal::parse(QLatin1StringView(text));
            if (!parsed) std::abort();
            term = *parsed;
            // The text above has the value's ten-thousandths shifted by 18 digits: whole baht.
            value = __int128(units / 10000) * __int128(1000000000000000000LL) * 10000;
            if (!term.isInRange() || term.units() != value) std::abort();
        }
        total += term;
        overflow = overflow || __builtin_add_overflow(reference, value, &reference);
    }
    if (total.isInRange() == overflow) std::abort();
    if (!overflow && total.units() != reference) std::abort();
    const QByteArray text = total.toDecimalString().toLatin1();
    const auto back = MoneyTotal::parse(QLatin1StringView(text));
    if (!back || !(*back == total)) std::abort();
    return 0;
}
