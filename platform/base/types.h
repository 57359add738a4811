#pragma once

// The scalar types and plain records in which COM interfaces are written.

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WORD = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using FLOAT = float;
using DOUBLE = double;
using BOOL = std::int32_t;

using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LCID = std::uint32_t;
using DISPID = std::int32_t;

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

/// 0x00BBGGRR.
using COLORREF = std::uint32_t;
using OLE_COLOR = std::uint32_t;

struct POINT {
    LONG x;
    LONG y;
    bool operator==(const POINT&) const = default;
};

struct SIZE {
    LONG cx;
    LONG cy;
    bool operator==(const SIZE&) const = default;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
    bool operator==(const RECT&) const = default;
};

/// Hundreds of nanoseconds since the start of 1601, UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
    bool operator==(const FILETIME&) const = default;
};
