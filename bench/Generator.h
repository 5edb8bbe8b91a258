#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <cstdint>

// Believable, repeatable data for a construction contractor's books: the same seed gives the
// same rows on every machine (no standard library distributions, whose results differ).
class Generator
{
public:
    explicit Generator(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next();
    // 0 <= n < bound
    int below(int bound);
    int between(int lo, int hi); // inclusive
    // A whole number of satang between the two amounts in baht.
    Money amount(std::int64_t loBaht, std::int64_t hiBaht);
    QDate dateIn(const QDate &first, int days);

    QString projectCode(int seq, const QDate &start);
    QString projectName();
    QString clientName();
    QString receiptText();
    QString user();
    QString payee();
    QString paymentDetail();
    QString requisitionNo(int seq, const QDate &date);

private:
    template <int N> const char *pick(const char *const (&list)[N]) { return list[below(N)]; }

    std::uint64_t m_state;
};

// The last day of the seeded period: fixed, so the same arguments give the same data.
QDate seedPeriodEnd();
