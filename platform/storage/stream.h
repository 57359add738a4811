#pragma once

#include "platform/com/unknown.h"

/// Access modes. Only the right to write is enforced: whoever may write may also read, and sharing
/// needs no rules because a file is only ever replaced whole.
enum STGM : DWORD {
    STGM_READ = 0x0,
    STGM_WRITE = 0x1,
    STGM_READWRITE = 0x2,
    STGM_SHARE_EXCLUSIVE = 0x10,
    STGM_SHARE_DENY_WRITE = 0x20,
    STGM_CREATE = 0x1000, ///< Replaces what has the same name.
    STGM_TRANSACTED =
        0x10000, ///< Of a root storage: only Commit writes the file, Release does not.
};

enum STREAM_SEEK : DWORD { STREAM_SEEK_SET, STREAM_SEEK_CUR, STREAM_SEEK_END };
enum STATFLAG : DWORD { STATFLAG_DEFAULT, STATFLAG_NONAME };
enum STGTY : DWORD { STGTY_STORAGE = 1, STGTY_STREAM = 2 };
enum STGC : DWORD { STGC_DEFAULT };

struct STATSTG {
    LPOLESTR pwcsName; ///< The caller frees it with CoTaskMemFree.
    DWORD type;
    ULONGLONG cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct ISequentialStream : IUnknown {
    static constexpr IID kIid = hx::Guid("0C733A30-2A1C-11CE-ADE5-00AA0044773D");
    using Base = IUnknown;

    /// Reading less than `count` at the end of the stream is S_OK. `done` may be null.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* done) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* done) = 0;
};

struct IStream : ISequentialStream {
    static constexpr IID kIid = hx::Guid("0000000C-0000-0000-C000-000000000046");
    using Base = ISequentialStream;

    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) = 0;
    virtual HRESULT SetSize(ULONGLONG size) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Stat(STATSTG* statistics, DWORD flags) = 0;
};

inline constexpr IID IID_IStream = IStream::kIid;
