#pragma once

#include "platform/automation/vartype.h"
#include "platform/base/hresult.h"

/// Rounds half to even at the fourth decimal; DISP_E_OVERFLOW when the value does not fit.
HRESULT VarCyFromR8(double value, CY* currency) noexcept;
HRESULT VarR8FromCy(CY currency, double* value) noexcept;

namespace hx {

inline constexpr std::int64_t kCurrencyScale = 10'000;

} // namespace hx
