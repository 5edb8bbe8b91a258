#pragma once

#include "MoneyTotal.h"

#include <QString>

// The amount in Thai words as Thai accounting documents and spreadsheets write it
// ("หนึ่งร้อยสิบเอ็ดบาทห้าสิบสตางค์", "ศูนย์บาทถ้วน", "ลบสิบบาทถ้วน"): rounded to whole satang as
// the amount is shown, so the words always say what the figures say. Exact for every sum a
// MoneyTotal holds; a total out of range gets the out-of-range text.
QString bahtText(MoneyTotal amount);
