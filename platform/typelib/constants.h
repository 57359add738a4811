/*
 * Declares the kinds and flags that the type library code and the dispatch tables share. The kinds
 * are 32 bits wide and the flag sets 16, so that they fit the fields of the descriptors that carry
 * them.
 */
#pragma once

// The enumerations of type information, under their Automation names and values.

#include <cstdint>

// Counts up from 0, which makes TKIND_MAX 8: the number of kinds, not a kind itself.
enum TYPEKIND : std::int32_t {
    TKIND_ENUM,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
    TKIND_MAX,
};

// Each value is a single bit, so one mask can test for several: both setters together are 4 | 8 =
// 12.
enum INVOKEKIND : std::int32_t {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

enum FUNCKIND : std::int32_t {
    FUNC_VIRTUAL,
    FUNC_PUREVIRTUAL,
    FUNC_NONVIRTUAL,
    FUNC_STATIC,
    FUNC_DISPATCH,
};

enum VARKIND : std::int32_t {
    VAR_PERINSTANCE,
    VAR_STATIC,
    VAR_CONST,
    VAR_DISPATCH,
};

// The values are spelled out because they are not consecutive.
enum CALLCONV : std::int32_t {
    CC_CDECL = 1,
    CC_STDCALL = 4,
};

enum SYSKIND : std::int32_t {
    SYS_WIN32 = 1,
    SYS_WIN64 = 3,
};

enum TYPEFLAGS : std::uint16_t {
    TYPEFLAG_FAPPOBJECT = 0x1,
    TYPEFLAG_FCANCREATE = 0x2,
    TYPEFLAG_FLICENSED = 0x4,
    TYPEFLAG_FPREDECLID = 0x8,
    TYPEFLAG_FHIDDEN = 0x10,
    TYPEFLAG_FCONTROL = 0x20,
    TYPEFLAG_FDUAL = 0x40,
    TYPEFLAG_FNONEXTENSIBLE = 0x80,
    TYPEFLAG_FOLEAUTOMATION = 0x100,
    TYPEFLAG_FRESTRICTED = 0x200,
    TYPEFLAG_FAGGREGATABLE = 0x400,
    TYPEFLAG_FDISPATCHABLE = 0x1000,
};

// The bits are not contiguous: 0x80 is skipped between FUNCFLAG_FHIDDEN and
// FUNCFLAG_FDEFAULTCOLLELEM.
enum FUNCFLAGS : std::uint16_t {
    FUNCFLAG_FRESTRICTED = 0x1,
    FUNCFLAG_FSOURCE = 0x2,
    FUNCFLAG_FBINDABLE = 0x4,
    FUNCFLAG_FREQUESTEDIT = 0x8,
    FUNCFLAG_FDISPLAYBIND = 0x10,
    FUNCFLAG_FDEFAULTBIND = 0x20,
    FUNCFLAG_FHIDDEN = 0x40,
    FUNCFLAG_FDEFAULTCOLLELEM = 0x100,
    FUNCFLAG_FUIDEFAULT = 0x200,
    FUNCFLAG_FNONBROWSABLE = 0x400,
};

enum VARFLAGS : std::uint16_t {
    VARFLAG_FREADONLY = 0x1,
    VARFLAG_FHIDDEN = 0x40,
};

// Plain integers instead of an enumeration, so a combination needs no cast from an integer to an
// enumeration: an optional parameter with a default has 0x10 | 0x20 = 0x30.
inline constexpr std::uint16_t PARAMFLAG_NONE = 0;
inline constexpr std::uint16_t PARAMFLAG_FIN = 0x1;
inline constexpr std::uint16_t PARAMFLAG_FOUT = 0x2;
inline constexpr std::uint16_t PARAMFLAG_FLCID = 0x4;
inline constexpr std::uint16_t PARAMFLAG_FRETVAL = 0x8;
inline constexpr std::uint16_t PARAMFLAG_FOPT = 0x10;
inline constexpr std::uint16_t PARAMFLAG_FHASDEFAULT = 0x20;

inline constexpr std::uint16_t IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr std::uint16_t IMPLTYPEFLAG_FSOURCE = 0x2;
inline constexpr std::uint16_t IMPLTYPEFLAG_FRESTRICTED = 0x4;

using MEMBERID = std::int32_t;

/// Stands for the type itself where a member could be named.
inline constexpr MEMBERID MEMBERID_NIL = -1;
