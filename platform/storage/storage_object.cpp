/*
 * Presents a compound document as a tree of COM storages and streams. A storage object pairs the
 * shared document with one element of its tree, and opening or creating a child wraps that child's
 * element in a further object. Calls do their work under the document's lock and turn exceptions
 * into result codes. Changes go straight to the shared tree and mark the document, but the file is
 * written only through the root storage, by Commit or by its final release.
 */
#include "platform/storage/storage_object.h"

#include "platform/base/message_box.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/storage/stream_object.h"

namespace hx {
namespace {

constexpr std::size_t kLongestName = 31;
constexpr std::u16string_view kForbiddenInNames = u"/\\:!";

using DocumentPtr = std::shared_ptr<CompoundDocument>;
using ElementPtr = std::shared_ptr<CompoundElement>;

std::u16string CheckedName(LPCOLESTR text)
{
    // A null name is treated as an empty one and refused with it. The length counts UTF-16 units,
    // so 16 characters outside the basic plane, being 32 units, are already too long.
    const std::u16string name = text ? text : u"";
    Require(!name.empty() && name.size() <= kLongestName &&
                name.find_first_of(kForbiddenInNames) == name.npos,
            STG_E_INVALIDNAME);
    return name;
}

STGTY TypeOf(const CompoundElement& element)
{
    // The presence of content is all that tells the two kinds apart, so a stream needs a content
    // object even while it has no bytes.
    return element.content ? STGTY_STREAM : STGTY_STORAGE;
}

struct ElementStatistics {
    std::u16string name;
    STATSTG statistics;
};

STATSTG StatisticsOf(const CompoundElement& element)
{
    return {.type = TypeOf(element),
            .cbSize = element.content ? element.content->Size() : 0,
            .clsid = element.clsid};
}

STATSTG HandOut(ElementStatistics element)
{
    // The name is allocated only when an element is handed out, because the receiver frees it.
    // Until then the enumerator's list owns it as an ordinary string, and elements that nobody
    // fetches leave nothing to free.
    element.statistics.pwcsName = StatName(element.name, STATFLAG_DEFAULT);
    return element.statistics;
}

/// A stream of a document as its users see it: it keeps the document alive, locks it and tells it
/// of changes.
class SharedContent final : public StreamContent {
public:
    SharedContent(DocumentPtr document, std::shared_ptr<StreamContent> content)
        : document_(std::move(document)), content_(std::move(content))
    {
    }

    std::uint64_t Size() const override
    {
        const auto lock = document_->Lock();
        return content_->Size();
    }

    void ReadAt(std::uint64_t offset, MutableByteSpan target) const override
    {
        const auto lock = document_->Lock();
        WithStorageErrors([&] { content_->ReadAt(offset, target); });
    }

    void WriteAt(std::uint64_t offset, ByteSpan bytes) override
    {
        Change([&] { content_->WriteAt(offset, bytes); });
    }

    void Resize(std::uint64_t size) override
    {
        Change([&] { content_->Resize(size); });
    }

private:
    template <class Action>
    void Change(Action action)
    {
        const auto lock = document_->Lock();
        // Marked before the action, so a write that fails halfway still leaves the document
        // counted as changed.
        document_->MarkChanged();
        WithStorageErrors(action);
    }

    DocumentPtr document_;
    std::shared_ptr<StreamContent> content_;
};

// One handle on an element. Several handles may share an element, each with a mode of its own. A
// handle also keeps its element alive after DestroyElement has taken it out of the tree.
class StorageObject final : public Implements<IStorage> {
public:
    StorageObject(DocumentPtr document, ElementPtr element, std::u16string name, DWORD mode)
        : document_(std::move(document)),
          element_(std::move(element)),
          name_(std::move(name)),
          mode_(mode)
    {
    }

    HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** stream) override
    {
        return Produce(stream,
                       [&] { return StreamOf(Add(name, document_->NewStream(), mode), mode); });
    }

    HRESULT OpenStream(LPCOLESTR name, void*, DWORD mode, DWORD, IStream** stream) override
    {
        return Produce(stream, [&] { return StreamOf(Find(name, STGTY_STREAM, mode), mode); });
    }

    HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** storage) override
    {
        return Produce(storage, [&] {
            return StorageOf(Add(name, std::make_shared<CompoundElement>(), mode), mode);
        });
    }

    HRESULT OpenStorage(LPCOLESTR name, void*, DWORD mode, void*, DWORD,
                        IStorage** storage) override
    {
        return Produce(storage, [&] { return StorageOf(Find(name, STGTY_STORAGE, mode), mode); });
    }

    // A file that cannot be written fails here, for a full disk or for the limits of the format,
    // and its caller is told which.
    HRESULT Commit(DWORD) override
    {
        const auto lock = document_->Lock();
        return ToHResult(
            [&] {
                // On any other storage this succeeds without writing: its changes are already in
                // the shared tree and reach the file with the root's commit.
                if (IsRoot())
                    WithStorageErrors([&] { document_->Commit(); });
            },
            CodeKeepingReason);
    }

    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override
    {
        return Produce(elements, [&] {
            // The list is a snapshot taken under the lock, so later changes to the tree do not
            // disturb an enumeration under way.
            std::vector<ElementStatistics> list;
            for (const auto& [name, child] : element_->children)
                list.push_back({name, StatisticsOf(*child)});
            return Make<Enumerator<IEnumSTATSTG, ElementStatistics, HandOut>>(std::move(list));
        });
    }

    HRESULT DestroyElement(LPCOLESTR name) override
    {
        return Locked([&] {
            RequireWritable();
            const auto child = element_->children.find(CheckedName(name));
            Require(child != element_->children.end(), STG_E_FILENOTFOUND);
            // Only after the checks, so a refused call does not mark the document.
            document_->MarkChanged();
            element_->children.erase(child);
        });
    }

    HRESULT SetClass(REFCLSID clsid) override
    {
        return Locked([&] {
            RequireWritable();
            document_->MarkChanged();
            element_->clsid = clsid;
        });
    }

    HRESULT Stat(STATSTG* statistics, DWORD flags) override
    {
        return Locked([&] {
            Require(statistics, STG_E_INVALIDPOINTER);
            *statistics = StatisticsOf(*element_);
            // The mode belongs to this handle, not to the element. The root has an empty name, for
            // which StatName gives null.
            statistics->grfMode = mode_;
            statistics->pwcsName = StatName(name_, flags);
        });
    }

private:
    using Child = decltype(CompoundElement::children)::value_type;

    void FinalRelease() noexcept override
    {
        if (!IsRoot())
            return;
        // Commit takes and releases the lock itself, before Locked takes it again below.
        const HRESULT result = HasAny(mode_, STGM_TRANSACTED) ? S_OK : Commit(STGC_DEFAULT);
        // Release has no result, and a lost file must not pass unnoticed.
        if (FAILED(result))
            ShowMessageBox("A compound file could not be written", Error(result).what());
        // Runs even when the commit failed. The document object may outlive this call, since child
        // storages and open streams share it.
        Locked([&] { document_->Close(); });
    }

    template <class Body>
    HRESULT Locked(Body body)
    {
        const auto lock = document_->Lock();
        return ToHResult(body);
    }

    template <class Interface, class Factory>
    HRESULT Produce(Interface** result, Factory make)
    {
        // Without a place for the result nothing is done. Otherwise it is nulled first, so the
        // caller finds null after a failure, and Detach passes the new reference to the caller.
        if (!result)
            return STG_E_INVALIDPOINTER;
        *result = nullptr;
        return Locked([&] { *result = make().Detach(); });
    }

    bool IsRoot() const { return element_ == document_->Root(); }
    void RequireWritable() const { Require(AllowsWriting(mode_), STG_E_ACCESSDENIED); }

    // Returns a reference into the children map, so it may be used only while the lock is held;
    // StreamOf and StorageOf copy what they need from it.
    const Child& Add(LPCOLESTR text, ElementPtr element, DWORD mode)
    {
        RequireWritable();
        const std::u16string name = CheckedName(text);
        Require(HasAny(mode, STGM_CREATE) || !element_->children.contains(name),
                STG_E_FILEALREADYEXISTS);
        document_->MarkChanged();
        // Emplacing would keep an existing entry, so that one has to go first. The new spelling is
        // kept as well: creating "DATA" over "Data" with STGM_CREATE leaves "DATA".
        element_->children.erase(name);
        return *element_->children.emplace(name, std::move(element)).first;
    }

    const Child& Find(LPCOLESTR name, STGTY type, DWORD mode) const
    {
        // A child cannot be opened with more rights than its parent has: STGM_READWRITE below a
        // storage opened with STGM_READ is STG_E_ACCESSDENIED.
        if (AllowsWriting(mode))
            RequireWritable();
        const auto child = element_->children.find(CheckedName(name));
        // A name that belongs to the other kind counts as not found.
        Require(child != element_->children.end() && TypeOf(*child->second) == type,
                STG_E_FILENOTFOUND);
        return *child;
    }

    ComPtr<IStream> StreamOf(const Child& child, DWORD mode) const
    {
        // Streams opened on the same element share its content, and so see each other's writes,
        // while each gets its own wrapper.
        return MakeStream(std::make_shared<SharedContent>(document_, child.second->content),
                          child.first, mode);
    }

    ComPtr<IStorage> StorageOf(const Child& child, DWORD mode) const
    {
        return Make<StorageObject>(document_, child.second, child.first, mode);
    }

    DocumentPtr document_;
    ElementPtr element_;
    std::u16string name_;
    DWORD mode_;
};

// Shared by both entry points, which differ only in `open`. The result is nulled before the path
// is checked, so a null path leaves a null storage too.
HRESULT HandOutRoot(ComPtr<IStorage> (*open)(const std::filesystem::path&, DWORD), LPCOLESTR path,
                    DWORD mode, IStorage** storage)
{
    return ToHResult([&] {
        Require(storage, STG_E_INVALIDPOINTER);
        *storage = nullptr;
        Require(path, STG_E_INVALIDNAME);
        *storage = open(ToPath(path), mode).Detach();
    });
}

} // namespace

ComPtr<IStorage> MakeRootStorage(DocumentPtr document, DWORD mode)
{
    return Make<StorageObject>(document, document->Root(), u"", mode);
}

ComPtr<IStorage> CreateCompoundFile(const std::filesystem::path& path, DWORD mode)
{
    Require(AllowsWriting(mode), STG_E_INVALIDFLAG);
    Require(HasAny(mode, STGM_CREATE) || !FileExists(path), STG_E_FILEALREADYEXISTS);
    // A file that cannot be written should fail now, not after all the work.
    WithStorageErrors([&] { const ReplacementFile probe(path); });
    return MakeRootStorage(std::make_shared<CompoundDocument>(FullPath(path)), mode);
}

ComPtr<IStorage> OpenCompoundFile(const std::filesystem::path& path, DWORD mode)
{
    auto document = std::make_shared<CompoundDocument>(FullPath(path));
    WithStorageErrors([&] {
        // Asks for write access only when the mode needs it, so a file that may only be read still
        // opens with STGM_READ.
        document->Load(File(path, AllowsWriting(mode) ? File::Mode::Update : File::Mode::Read));
    });
    return MakeRootStorage(std::move(document), mode);
}

} // namespace hx

HRESULT StgCreateDocfile(LPCOLESTR path, DWORD mode, DWORD, IStorage** storage) noexcept
{
    return hx::HandOutRoot(hx::CreateCompoundFile, path, mode, storage);
}

HRESULT StgOpenStorage(LPCOLESTR path, void*, DWORD mode, void*, DWORD, IStorage** storage) noexcept
{
    return hx::HandOutRoot(hx::OpenCompoundFile, path, mode, storage);
}
