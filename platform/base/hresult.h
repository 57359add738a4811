/*
 * Defines the shared result codes, the tests for success and failure, and the conversion of system
 * error numbers into result codes. The sign carries the outcome: codes with the top bit set are
 * negative and mean failure, zero and above mean success. Check in error.h throws on the negative
 * ones, and SystemMessage supplies a text for the codes it knows.
 */
#pragma once

#include "platform/base/types.h"

#include <string_view>

constexpr bool SUCCEEDED(HRESULT code)
{
    return code >= 0;
}

constexpr bool FAILED(HRESULT code)
{
    return code < 0;
}

// Puts the low 16 bits of a system error under 0x8007: ERROR_HANDLE_EOF, 38 or 0x26, becomes
// 0x80070026. Zero is kept apart because it means no error, and adding the prefix would make it a
// failure.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    return error == 0 ? 0 : static_cast<HRESULT>(0x80070000 | (error & 0xFFFF));
}

inline constexpr HRESULT S_OK = 0;
// A success that differs from S_OK, so a comparison with S_OK and a call of SUCCEEDED give
// different answers for it.
inline constexpr HRESULT S_FALSE = 1;

// The literals are too large for a signed 32-bit number; the conversion keeps the bits and makes
// the value negative, which is what FAILED tests.
inline constexpr HRESULT E_NOTIMPL = 0x80004001;
inline constexpr HRESULT E_NOINTERFACE = 0x80004002;
inline constexpr HRESULT E_POINTER = 0x80004003;
inline constexpr HRESULT E_ABORT = 0x80004004;
inline constexpr HRESULT E_FAIL = 0x80004005;
inline constexpr HRESULT E_UNEXPECTED = 0x8000FFFF;
// This code and the next three equal converted system errors, 5, 6, 14 and 87, so a caller cannot
// tell the two sources apart.
inline constexpr HRESULT E_ACCESSDENIED = 0x80070005;
inline constexpr HRESULT E_HANDLE = 0x80070006;
inline constexpr HRESULT E_OUTOFMEMORY = 0x8007000E;
inline constexpr HRESULT E_INVALIDARG = 0x80070057;

inline constexpr HRESULT CLASS_E_NOAGGREGATION = 0x80040110;
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = 0x80040111;
inline constexpr HRESULT REGDB_E_READREGDB = 0x80040150;
inline constexpr HRESULT REGDB_E_WRITEREGDB = 0x80040151;
inline constexpr HRESULT REGDB_E_CLASSNOTREG = 0x80040154;
inline constexpr HRESULT CO_E_CLASSSTRING = 0x800401F3;
inline constexpr HRESULT CO_E_DLLNOTFOUND = 0x800401F8;
inline constexpr HRESULT CO_E_ERRORINDLL = 0x800401F9;
inline constexpr HRESULT CONNECT_E_NOCONNECTION = 0x80040200;
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = 0x80040202;

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = 0x80020001;
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = 0x80020003;
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = 0x80020004;
inline constexpr HRESULT DISP_E_TYPEMISMATCH = 0x80020005;
inline constexpr HRESULT DISP_E_UNKNOWNNAME = 0x80020006;
inline constexpr HRESULT DISP_E_NONAMEDARGS = 0x80020007;
inline constexpr HRESULT DISP_E_BADVARTYPE = 0x80020008;
inline constexpr HRESULT DISP_E_EXCEPTION = 0x80020009;
inline constexpr HRESULT DISP_E_OVERFLOW = 0x8002000A;
inline constexpr HRESULT DISP_E_BADINDEX = 0x8002000B;
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = 0x8002000D;
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = 0x8002000E;
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = 0x8002000F;
inline constexpr HRESULT DISP_E_DIVBYZERO = 0x80020012;

// These share the 0x8002 prefix with the DISP_E codes above, so the prefix alone does not tell the
// two groups apart.
inline constexpr HRESULT TYPE_E_INVDATAREAD = 0x80028018;
inline constexpr HRESULT TYPE_E_UNSUPFORMAT = 0x80028019;
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = 0x8002801C;
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = 0x8002801D;
inline constexpr HRESULT TYPE_E_INVALIDSTATE = 0x80028029;
inline constexpr HRESULT TYPE_E_WRONGTYPEKIND = 0x8002802A;
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = 0x8002802B;
inline constexpr HRESULT TYPE_E_AMBIGUOUSNAME = 0x8002802C;
inline constexpr HRESULT TYPE_E_NAMECONFLICT = 0x8002802D;
inline constexpr HRESULT TYPE_E_DUPLICATEID = 0x800288C6;
inline constexpr HRESULT TYPE_E_IOERROR = 0x80028CA2;
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = 0x80029C4A;

// Some low words here repeat system error numbers, such as 2 and 3, but the 0x8003 prefix keeps
// the codes distinct from those of HRESULT_FROM_WIN32.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = 0x80030001;
inline constexpr HRESULT STG_E_FILENOTFOUND = 0x80030002;
inline constexpr HRESULT STG_E_PATHNOTFOUND = 0x80030003;
inline constexpr HRESULT STG_E_ACCESSDENIED = 0x80030005;
inline constexpr HRESULT STG_E_INVALIDPOINTER = 0x80030009;
inline constexpr HRESULT STG_E_SEEKERROR = 0x80030019;
inline constexpr HRESULT STG_E_WRITEFAULT = 0x8003001D;
inline constexpr HRESULT STG_E_READFAULT = 0x8003001E;
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = 0x80030050;
inline constexpr HRESULT STG_E_INVALIDPARAMETER = 0x80030057;
inline constexpr HRESULT STG_E_MEDIUMFULL = 0x80030070;
inline constexpr HRESULT STG_E_INVALIDHEADER = 0x800300FB;
inline constexpr HRESULT STG_E_INVALIDNAME = 0x800300FC;
inline constexpr HRESULT STG_E_INVALIDFLAG = 0x800300FF;
inline constexpr HRESULT STG_E_REVERTED = 0x80030102;
inline constexpr HRESULT STG_E_DOCFILECORRUPT = 0x80030109;

// System errors, for HRESULT_FROM_WIN32.
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
// 534 is 0x216, so the converted code is 0x80070216.
inline constexpr DWORD ERROR_ARITHMETIC_OVERFLOW = 534;

namespace hx {

/// The text of one of the codes above; empty for any other code.
std::string_view SystemMessage(HRESULT code);

} // namespace hx
