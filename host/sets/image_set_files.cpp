#include "interfaces/host/image_set_files.h"
#include "common/objects/operator.h"
#include "host/images/host_image.h"
#include "host/objects/host_object.h"
#include "host/sets/set_classes.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "platform/automation/enum_variant.h"
#include "platform/base/library_folder.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace hx::host {
namespace {

/// The build lists the libraries that it built, in the order in which they are tried, each with
/// the extensions of the files that it takes for its own kind.
constexpr std::string_view kLibraryList = "ImageSetPlugins.txt";

struct ListedLibrary {
    std::u16string progId;
    std::vector<std::u16string> extensions;

    bool ClaimsKindOf(std::u16string_view file) const
    {
        const std::u16string extension = ToLower(PathText(ToPath(file).extension()));
        return std::ranges::find(extensions, extension) != extensions.end();
    }
};

std::vector<ListedLibrary> ListedLibraries()
{
    std::vector<ListedLibrary> libraries;
    std::ifstream list(LibraryFolder() / kLibraryList);
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string progId;
        if (!(words >> progId) || progId.front() == '#')
            continue;
        ListedLibrary& library = libraries.emplace_back(ListedLibrary{FromUtf8(progId), {}});
        for (std::string extension; words >> extension;)
            library.extensions.push_back(ToLower(FromUtf8(extension)));
    }
    return libraries;
}

/// A new object of a listed library, with the engine for its parent; null when it cannot be had.
api::ImageSetFile MakeLibraryObject(std::u16string_view progId)
{
    try {
        const auto library = api::ImageSetFile::Create(progId);
        library.SetParent(TheEngine());
        return library;
    } catch (const Error&) {
        return nullptr;
    }
}

/// Whether the library reads the file. Libraries refuse most files of other kinds with a reason
/// too, so only the first refusal of a file of a library's own kind is kept: when no library reads
/// the file, that reason is the user's.
bool Reads(const ListedLibrary& listed, const api::ImageSetFile& library, std::u16string_view file,
           std::optional<Error>& refusal)
{
    try {
        bool result = false;
        library.CanOpen(file, result);
        return result;
    } catch (const Error& error) {
        if (!refusal && listed.ClaimsKindOf(file))
            refusal = error;
        return false;
    }
}

std::vector<api::ImageSet> SetsIn(const VARIANT& given)
{
    if (const auto sets = api::ImageSets::TryQuery(given)) {
        std::vector<api::ImageSet> all;
        for (LONG i = 0; i < sets.Count(); ++i)
            all.push_back(sets.Item(i));
        return all;
    }
    return {api::ImageSet::Query(given)};
}

/// The next numbered frame file beside the set file that does not exist yet: a file that is
/// there may be another plane's source, or the user's, and so may a link whose file is not.
std::filesystem::path NewFrameFile(const std::filesystem::path& setFile,
                                   std::u16string_view extension, int& written)
{
    std::filesystem::path frameFile = setFile;
    do {
        frameFile.replace_filename(setFile.stem().string() + "_" + std::to_string(++written) +
                                   ToUtf8(extension));
    } while (std::filesystem::exists(std::filesystem::symlink_status(frameFile)));
    return frameFile;
}

/// Writes one frame of an image as a file of its own. A frame that is read by areas only, such as
/// one of a slide, is never held whole: the stream takes it through the image, band by band.
void WriteFrameFile(const api::Image& image, LONG frame, const std::filesystem::path& file)
{
    const auto stream = api::Stream::Create(CLSID_HxStream);
    stream.Open(PathText(file), hxSTREAM_WRITE);
    if (!HostImage::Of(image.Raw())->Model().Frames().ReadsByArea(frame)) {
        const api::Image copy = image.FrameCopy(frame, hxicfTemporary);
        stream.Write(copy);
        stream.Close();
        copy.Close();
        return;
    }
    // The stream writes the frames that the image says: this one alone, for as long as it writes.
    const bool selects = image.UseFrameSelection();
    const LONG current = image.CurrentFrame();
    const ScopeExit restore([&] {
        image.SetCurrentFrame(current);
        image.SetUseFrameSelection(selects);
    });
    image.SetUseFrameSelection(false);
    image.SetCurrentFrame(frame);
    stream.Write(image);
    stream.Close();
}

/// Writes the planes that lie in no file of the format as files of their own beside the set file,
/// and makes those files their sources.
void WriteLoosePlanes(const api::ImageSet& set, const std::filesystem::path& setFile,
                      std::u16string_view extension, int& written)
{
    const api::FrameSources planes = set.FrameSources();
    for (LONG i = 0; i < planes.Count(); ++i) {
        const api::FrameSource plane = planes.Item(i);
        const api::Image image = plane.Image();
        // ".tiff" is as good as ".tif".
        const std::u16string kept = ToLower(PathText(ToPath(plane.FilePath()).extension()));
        if (!image || kept.starts_with(extension))
            continue;
        const std::filesystem::path frameFile = NewFrameFile(setFile, extension, written);
        WriteFrameFile(image, plane.Frame(), frameFile);
        set.AddFrameSource(PathText(frameFile), 0, plane.Location());
    }
}

/// Tells the user, through the engine's log, which set of the file was left out and why.
void LogLeftOut(std::u16string_view file, std::u16string_view set, const Error& reason)
{
    const std::string_view why =
        reason.Detail().empty() ? SystemMessage(reason.Code()) : std::string_view(reason.Detail());
    std::string text =
        fmt::format("Image set \"{}\" of {} was left out: {}", ToUtf8(set), ToUtf8(file), why);
    // A library puts what it adds to its message on a line of its own; an entry is one line.
    std::ranges::replace(text, '\n', ' ');
    TheEngine().ErrorLog().AddEntry(FromUtf8(text), hxlsWarning, reason.Code(), hxlaUser);
}

/// Loads every set that the library found. One that it cannot load, such as a scan without rows
/// beside the images of a file, is removed and logged rather than costing the user the others;
/// when none loads, the first failure is the file's. A cancel stops them all.
void LoadEachSet(const api::ImageSetFile& library, const api::ImageSets& sets, LONG flags,
                 std::u16string_view file)
{
    std::vector<std::pair<std::u16string, Error>> leftOut;
    for (LONG i = 0; i < sets.Count();) {
        const api::ImageSet set = sets.Item(i);
        const LONG count = sets.Count();
        try {
            library.LoadImageSet(set, flags);
            ++i;
            continue;
        } catch (const Error& error) {
            if (error.Code() == E_ABORT)
                throw;
            leftOut.emplace_back(set.Name(), error);
        }
        // A library may take out a set that it could not load itself.
        if (sets.Count() == count)
            sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
    }
    if (sets.Count() == 0 && !leftOut.empty())
        throw leftOut.front().second;
    for (const auto& [set, reason] : leftOut)
        LogLeftOut(file, set, reason);
}

class ImageSetFiles final : public HXU::CHxOperator<IHxImageSetFiles> {
public:
    ImageSetFiles() : CHxDispatchImpl(CLSID_HxImageSetFiles) {}

    HRESULT Save(VARIANT imageSets, BSTR file, BSTR frameFormat, LONG flags) override
    {
        return Guarded(kIdSave, [&] {
            const std::vector<api::ImageSet> sets = SetsIn(imageSets);
            api::ImageSetFileInfo saver;
            for (const ListedLibrary& listed : ListedLibraries()) {
                if (const api::ImageSetFile library = MakeLibraryObject(listed.progId)) {
                    if ((saver = library.TryAs<api::ImageSetFileInfo>()))
                        break;
                }
            }
            Require(saver, hxheNoSetSaver);

            const std::u16string format =
                View(frameFormat).empty() ? u"TIF" : std::u16string(View(frameFormat));
            const std::u16string extension = u"." + ToLower(format);
            int written = 0;
            for (const api::ImageSet& set : sets)
                WriteLoosePlanes(set, ToPath(View(file)), extension, written);
            saver.Save(imageSets, View(file), Variant(), flags);
        });
    }

    HRESULT CanOpen(BSTR file, BSTR* progId) override
    {
        return Guarded(kIdCanOpen, [&] {
            std::u16string found;
            std::optional<Error> refusal;
            for (const ListedLibrary& listed : ListedLibraries()) {
                if (const api::ImageSetFile library = MakeLibraryObject(listed.progId);
                    library && Reads(listed, library, View(file), refusal)) {
                    found = listed.progId;
                    break;
                }
            }
            Out(progId) = AllocBstr(found);
        });
    }

    HRESULT Open(BSTR file, LONG flags, IHxImageSets** opened) override
    {
        return Guarded(kIdOpen, [&] {
            std::optional<Error> refusal;
            for (const ListedLibrary& listed : ListedLibraries()) {
                const api::ImageSetFile library = MakeLibraryObject(listed.progId);
                if (!library || !Reads(listed, library, View(file), refusal))
                    continue;
                // A collection of its own, since the library's would be the engine's for every
                // file.
                auto sets =
                    TheEngine().CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>();
                library.Open(View(file), sets);
                LoadEachSet(library, sets, flags | hxicfFramesOnDemand, View(file));
                return sets.CopyTo(opened);
            }
            if (refusal)
                throw *refusal;
            Throw(hxheNoSetReader);
        });
    }
};

} // namespace

const HXU::ClassEntry kImageSetFilesClass{
    CLSID_HxImageSetFiles, u"HxImageSetFilesLib.HxImageSetFiles", Allocate<ImageSetFiles>};

} // namespace hx::host
