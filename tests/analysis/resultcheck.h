#pragma once

#include "analysis/mirvanresult.h"

// Every list, value and code of two results alike.
bool sameResult(const mirvan::MirvanResult& a, const mirvan::MirvanResult& b);

// A result as an earlier run of a reused record may have left it.
mirvan::MirvanResult usedResult();
