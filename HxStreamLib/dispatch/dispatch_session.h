#pragma once

#include "HxStreamLib/dispatch/format_slot.h"
#include "HxStreamLib/dispatch/memory_file.h"
#include "HxStreamLib/dispatch/property_cache.h"
#include "platform/com/object.h"

namespace hx::stream {

/// The dispatcher's own copies of properties, for the times when no format object tells them.
struct DispatcherSettings {
    Variant source;
    Variant destination;
    hxfmFileMode mode{};
    LONG startFrame = -1;
    LONG endFrame = -1;
    LONG totalFrames = -1;
    LONG resolution = -1;
    LONG compression = hxscDefault;

    /// Brings `totalFrames` in line with the range, if that is one.
    void CountFrames();
};

/// Chooses the format object for each file and takes it from Open to Close.
///
/// A result that is returned, not thrown, is the format object's, which has reported it already.
class DispatchSession {
public:
    /// `dispatcher` aggregates the format objects.
    explicit DispatchSession(const ObjectRoot& dispatcher) : dispatcher_(dispatcher) {}

    /// Tries the format of the file's extension, and then that of its signature.
    HRESULT Open(const VARIANT& source, hxfmFileMode mode);
    void Close();
    HRESULT Read(LONG creationFlags, IHxImage** image);
    /// Closes the format object's file, but leaves the session open.
    HRESULT Write(const VARIANT& image);
    HRESULT Duplicate(const VARIANT& destination);
    HRESULT Reset();

    const std::u16string& FileName() const { return file_.name; }
    void SetFileName(std::u16string_view name);
    /// The last file that was read, or saved whole.
    std::u16string SavedFileName() const { return saved_ ? saved_->file.name : u""; }

    /// Empty while neither the caller nor a file has told one.
    const std::u16string& FormatKey() const { return file_.formatKey; }
    /// The same, after taking it from the file's name if it is empty.
    const std::u16string& SettleFormatKey();
    /// Closes the file and makes an object of this format. The choice holds for all further files,
    /// whatever their names, until Reset.
    void ChooseFormat(std::u16string_view formatKey);
    /// The format object, which is created if need be. Throws kNotOpen while no format is known.
    FormatObject RequireFormat();
    /// A new object, of which the session takes no note. If the key has no class, the file's
    /// signature chooses one, and a file that is to be written becomes a TIFF file.
    FormatObject CreateOrFallBack(std::u16string_view formatKey) const;
    /// Lets another stream, or none, stand for the format object.
    void AdoptFormat(IUnknown* stream);

    hxsfStreamFlags Flags();
    HRESULT SetFlags(hxsfStreamFlags flags);

    FormatSlot slot;
    PropertyCache cache;
    DispatcherSettings settings;

private:
    struct FileIdentity {
        std::u16string name;
        std::u16string formatKey;
        /// The name for which the key was settled.
        std::u16string keyedName;
    };

    struct SavedFile {
        FileIdentity file;
        LONG compression;
        hxsfStreamFlags flags;
    };

    void TakeSource(const Variant& source);
    void TakeLastFile();
    void TakeFileName(const std::u16string& name);
    void TakeMemorySource(IUnknown* source);
    void TakeMemoryDestination(IUnknown* destination);
    void FormatKeyFromFileName();

    std::u16string ProbeFormatSignature() const;
    void CreateFormatObject();
    void Install(FormatObject format);
    HRESULT OpenFormatObject();
    HRESULT OpenBySignature(HRESULT refusal);
    void SnapshotOnClose(IHxStream& format);

    const ObjectRoot& dispatcher_;
    FileIdentity file_;
    std::optional<SavedFile> saved_;
    std::u16string chosenFormatKey_;
    std::optional<MemoryFile> memory_;
    hxsfStreamFlags flags_ = hxsfNoFlags;

    /// The format object is told the file's name once more after it has opened it.
    bool passFileName_ = false;
    /// The file that is being written is another than the saved one.
    bool writeNameChanged_ = false;
    /// No file was named before the one that was last opened for writing.
    bool wasNotFile_ = false;
};

} // namespace hx::stream
