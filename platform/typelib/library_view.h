#pragma once

// Type libraries for C++ callers: parsed once, indexed, immutable and safe to share among threads.

#include "platform/base/byte_order.h"
#include "platform/text/strings.h"
#include "platform/typelib/model.h"

#include <array>
#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

namespace hx::typelib {

class LibraryView;
class TypeView;

/// A function as a late-bound caller sees it: a retval parameter has become the result, and an
/// HRESULT result without one has become VT_VOID.
struct Member : Function {
    /// The interface that declares it, whose library resolves the references of its types.
    const TypeView* declaredIn = nullptr;
};

class TypeView {
public:
    /// `bodyOffset` tells where the rest of a type that is only outlined lies in its library's
    /// bytes; there is none for a whole one.
    TypeView(const LibraryView& owner, Type& model,
             std::optional<std::size_t> bodyOffset = std::nullopt)
        : owner_(owner), model_(model), bodyOffset_(bodyOffset.value_or(0)), hasBody_(!bodyOffset)
    {
    }

    /// Read whole on first use, since a process asks for few of a library's many types.
    const Type& Model() const
    {
        if (!hasBody_.load(std::memory_order_acquire)) [[unlikely]]
            ReadBody();
        return model_;
    }
    const LibraryView& Owner() const { return owner_; }

    // Of the outline, which is read whole at once.
    TYPEKIND Kind() const { return model_.kind; }
    const std::u16string& Name() const { return model_.name; }
    const GUID& Guid() const { return model_.guid; }

    /// The interface that this one derives from, or null.
    const TypeView* Base() const;

    /// The members of an interface and of its bases, base first.
    std::span<const Member> Members() const { return Table().members; }

    /// The member of a name (in any case) or an identifier, or null. Of the accessors of a
    /// property it is the getter.
    const Member* FindMember(std::u16string_view name) const;
    const Member* FindMember(MEMBERID id) const;
    const Member* FindMember(MEMBERID id, INVOKEKIND kind) const;

private:
    struct MemberTable {
        std::vector<Member> members;
        std::unordered_map<std::u16string_view, MEMBERID, HashNoCase, EqualNoCase> ids;
        /// For each identifier: the method, the get, the put and the put by reference.
        std::unordered_map<MEMBERID, std::array<const Member*, 4>> accessors;
    };

    /// Made on first use, since a base may lie in a library that nothing else needs.
    const MemberTable& Table() const;
    std::vector<Member> CollectMembers() const;
    void ReadBody() const;

    const LibraryView& owner_;
    Type& model_;
    std::size_t bodyOffset_;
    mutable std::mutex bodyMutex_;
    mutable std::atomic<bool> hasBody_;
    mutable std::mutex tableMutex_;
    mutable std::atomic<bool> hasTable_ = false;
    mutable MemberTable table_;
};

class LibraryView : public std::enable_shared_from_this<LibraryView> {
public:
    /// `file` tells where imports are looked for first. Create views with std::make_shared.
    LibraryView(Library model, std::filesystem::path file);
    /// Of the bytes of a .tlb file, whose types are read as they are asked for. Throws as Parse
    /// does.
    LibraryView(Bytes bytes, std::filesystem::path file);
    LibraryView(const LibraryView&) = delete;
    LibraryView& operator=(const LibraryView&) = delete;

    /// With every type read whole.
    const Library& Model() const;
    /// With its types outlined: each has its kind, name and GUID, and Types() reads the rest.
    const Library& Outline() const { return model_; }
    const std::filesystem::path& File() const { return file_; }
    const std::deque<TypeView>& Types() const { return types_; }

    /// Null when there is no such type. An exact name goes before one that differs in case.
    const TypeView* FindType(std::u16string_view name) const;
    const TypeView* FindType(const GUID& guid) const;

    /// The type that a reference made in this library leads to. Throws when it leads nowhere.
    const TypeView& Resolve(const TypeRef& ref) const;

    /// The classes that have the interface among their default interfaces, in order.
    std::vector<const TypeView*> ClassesWithDefault(const TypeView& type) const;

private:
    friend class TypeView;

    const LibraryView& ResolveLibrary(const GUID& id) const;
    void Index(const TypeView& type);

    Library model_;
    std::filesystem::path file_;
    /// Of a library whose types are outlined.
    Bytes bytes_;
    std::deque<TypeView> types_;
    std::unordered_multimap<std::u16string_view, const TypeView*, HashNoCase, EqualNoCase> byName_;
    std::unordered_map<GUID, const TypeView*> byGuid_;
};

/// The library in a .tlb file, or in the .tlb file beside a server. A call costs one look at the
/// file's attributes unless the file has changed. The view lives as long as the process, so it and
/// its types and members may be kept by pointer. Throws TYPE_E_CANTLOADLIBRARY or as Parse does.
const LibraryView& OpenLibrary(const std::filesystem::path& file);

/// As OpenLibrary, but null in place of a failure.
const LibraryView* TryOpenLibrary(const std::filesystem::path& file);

/// The registered library of that major version and that minor version, or else the highest above
/// it. Throws TYPE_E_LIBNOTREGISTERED or as OpenLibrary does.
const LibraryView& OpenRegisteredLibrary(const GUID& id, unsigned majorVersion = 1,
                                         unsigned minorVersion = 0);

/// The built-in library kOleLibraryId.
const LibraryView& OleLibrary();

/// Replaces the file by rename.
void SaveLibrary(const Library& library, const std::filesystem::path& file);

} // namespace hx::typelib
