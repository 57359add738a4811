/*
 * Implements the object that converts batches of files, stores single images under given or
 * numbered names, and computes file signatures. Its choices live in members that are read from the
 * host's settings when the object is made; most setters write both the member and the setting. The
 * template stream carries the output format and compression. Convert, Store and the setter of the
 * image type reach it through Template(), which builds it on first use. Convert hands the listed
 * files to BatchConverter, whereas Store writes one output stream itself.
 */
#include "interfaces/HxStreamLib/files.h"

#include "HxStreamLib/batch/batch_converter.h"
#include "HxStreamLib/batch/file_signature.h"
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/settings.h"
#include "HxStreamLib/core/stream_base.h"
#include "common/objects/operator.h"
#include "common/progress/progress_meter.h"
#include "interfaces/HxStreamLib/stream_attributes.h"
#include "platform/automation/enum_variant.h"
#include "platform/base/flags.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/storage/persist.h"

namespace hx::stream {
namespace {

constexpr std::u16string_view kSection = u"BatchConvert";
constexpr std::u16string_view kSplitFramesKey = u"SaveFramesIndividually";
constexpr std::u16string_view kOverwriteKey = u"Flags";
constexpr std::u16string_view kRecursiveKey = u"Recursive";
constexpr std::u16string_view kNumberKey = u"OutputNumbers";
constexpr std::u16string_view kPathKey = u"OutputPath";
constexpr std::u16string_view kPrefixKey = u"OutputPrefix";
// Users' settings are stored under these spellings.
constexpr std::u16string_view kImageTypeKey = u"OuputImageType";
constexpr std::u16string_view kFormatKey = u"OuputStreamFormat";
constexpr std::u16string_view kCompressionKey = u"OuputStreamCompression";

/// The success code of a batch in which files have failed.
constexpr HRESULT kSomeFailed = HXU::MessageIdOf(kNotAllConverted);

// A setting that is missing, or that is held as a number or a text, reads as false.
bool ReadFlag(std::u16string_view key)
{
    const Variant value = HXU::GetHostSetting(kSettingsGroup, kSection, key, u"");
    return value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
}

std::u16string ReadText(std::u16string_view key, std::u16string_view fallback = {})
{
    return ReadSetting(kSection, key, std::u16string(fallback));
}

/// Only a VT_I4 asks for a conversion, so the default is shown but has no effect.
Variant ReadImageType()
{
    return HXU::GetHostSetting(kSettingsGroup, kSection, kImageTypeKey,
                               ChangeType(Variant(hxptRGB8), VT_INT));
}

// With the slash at its end, a folder and a name are joined by appending: "scans" becomes
// "scans/". An empty path stays empty, since a lone slash would mean the root.
std::u16string AsFolder(std::u16string path)
{
    if (!path.empty() && !path.ends_with(u'/'))
        path += u'/';
    return path;
}

// True for a missing argument and for whatever converts to zero, such as 0, an empty variant or
// the text "0". An object is never converted, and text that is no number gives false, so that
// ImageTypeCode judges it.
bool AsksForNoType(const Variant& type)
{
    Variant number;
    return type.IsMissing() ||
           (!type.IsObject() && SUCCEEDED(VariantChangeType(&number, &type, 0, VT_R8)) &&
            number.dblVal == 0);
}

// For these formats put_OutputImageType accepts that no type is chosen. The first test is of the
// beginning, so that "tiff" passes as well as "tif"; the other two must match exactly.
bool HoldsEveryType(std::u16string_view format)
{
    return format.starts_with(u"tif") || format == u"seq" || format == u"lmw";
}

// A text is the path itself, and an object must be a stream, whose path is taken; another object
// gives E_INVALIDARG. Any other kind of value gives an empty name.
std::u16string FileNameOf(const Variant& path)
{
    if (path.vt != VT_DISPATCH)
        return path.vt == VT_BSTR ? path.As<std::u16string>() : u"";
    const auto stream = api::Stream::TryQuery(path);
    Require(stream, E_INVALIDARG);
    return stream.FullPathName();
}

// The output stream is shared with callers: the one that they get or put is the one that Convert
// and Store take as their model.
class CHxFiles final : public HXU::CHxOperator<IHxFiles> {
public:
    CHxFiles() : CHxDispatchImpl(CLSID_HxFiles) {}

    HRESULT Convert(BSTR source) override;
    HRESULT Store(IHxImage* image, BSTR fileName, BSTR* storedName) override;
    HRESULT SaveSettings(IUnknown* propertyBag, IHxStream* stream) override;
    HRESULT get_FileSignature(VARIANT path, BSTR* signature) override;
    HRESULT get_OutputStream(IHxStream** stream) override;
    HRESULT put_OutputImageType(VARIANT type) override;

    HRESULT put_OutputStream(IHxStream* stream) override
    {
        // Null is accepted: the next call of Template() then builds a stream from the settings.
        template_ = stream;
        return S_OK;
    }

    HRESULT get_OutputImageType(VARIANT* type) override
    {
        return Guarded(kIdOutputImageType, [&] { Result(type) = Variant(imageType_); });
    }

    HRESULT get_OutputPath(BSTR* path) override { return GetText(kIdOutputPath, path, path_); }
    HRESULT put_OutputPath(BSTR path) override
    {
        return Guarded(kIdOutputPath, [&] {
            // The member gets its slash before it is saved, so a caller that puts "scans" reads
            // back "scans/".
            SaveSetting(kSection, kPathKey, path_ = AsFolder(std::u16string(View(path))));
        });
    }

    HRESULT get_OutputPrefix(BSTR* prefix) override
    {
        return GetText(kIdOutputPrefix, prefix, prefix_);
    }
    HRESULT put_OutputPrefix(BSTR prefix) override
    {
        return Guarded(kIdOutputPrefix,
                       [&] { SaveSetting(kSection, kPrefixKey, prefix_ = View(prefix)); });
    }

    HRESULT get_OutputNumbers(BSTR* number) override
    {
        return GetText(kIdOutputNumbers, number, number_);
    }
    HRESULT put_OutputNumbers(BSTR number) override
    {
        return Guarded(kIdOutputNumbers,
                       [&] { SaveSetting(kSection, kNumberKey, number_ = View(number)); });
    }

    HRESULT get_Flags(hxffFileFlags* flags) override
    {
        return Guarded(kIdFlags,
                       [&] { Result(flags) = overwrite_ ? hxffOverwrite : hxffDoNotOverwrite; });
    }
    HRESULT put_Flags(hxffFileFlags flags) override
    {
        // Just the overwrite bit is kept, as a boolean. Other bits are dropped, and get_Flags
        // answers with one of two values.
        SaveSetting(kSection, kOverwriteKey, overwrite_ = HasAny(flags, hxffOverwrite));
        return S_OK;
    }

    HRESULT get_Recursive(VARIANT_BOOL* recursive) override
    {
        return Guarded(kIdRecursive, [&] { Result(recursive) = ToVariantBool(recursive_); });
    }
    HRESULT put_Recursive(VARIANT_BOOL recursive) override
    {
        // VARIANT_TRUE is -1, so a caller that passes 1 turns this off.
        SaveSetting(kSection, kRecursiveKey, recursive_ = recursive == VARIANT_TRUE);
        return S_OK;
    }

    HRESULT get_SaveFramesIndividually(VARIANT_BOOL* split) override
    {
        return Guarded(kIdSaveFramesIndividually,
                       [&] { Result(split) = ToVariantBool(splitFrames_); });
    }
    HRESULT put_SaveFramesIndividually(VARIANT_BOOL split) override
    {
        SaveSetting(kSection, kSplitFramesKey, splitFrames_ = split == VARIANT_TRUE);
        return S_OK;
    }

private:
    ~CHxFiles() override
    {
        // Also closes a stream that a caller has put here. The call goes through the raw interface
        // and its result is dropped, as an exception that left a destructor would end the program.
        if (template_)
            template_.Raw()->Close();
    }

    HRESULT GetText(DISPID member, BSTR* result, const std::u16string& text)
    {
        return Guarded(member, [&] { ReturnText(result, text); });
    }

    /// Creates it from the settings if there is none; that may fail with `failure`.
    const api::Stream& Template(HRESULT failure);
    std::u16string PlaceGivenName(std::u16string_view name) const;
    std::u16string MakeStoredName(const std::u16string& extension);
    void CreateOutputFolder() const;

    bool splitFrames_ = ReadFlag(kSplitFramesKey);
    Variant imageType_ = ReadImageType();
    bool overwrite_ = ReadFlag(kOverwriteKey);
    bool recursive_ = ReadFlag(kRecursiveKey);
    // Kept as text, because its leading zeros set the length of the numbers that follow.
    std::u16string number_ = ReadText(kNumberKey, u"0");
    std::u16string path_ = AsFolder(ReadText(kPathKey));
    // Starts empty in each object. Until a prefix is put, Store without a name writes to the path
    // of the template stream.
    std::u16string prefix_;
    api::Stream template_;
};

// Checks the output path first and creates the folder before it looks at `source`, so a call
// without either reports the missing path. Files that fail do not make the call fail: it returns
// the success code kSomeFailed instead.
HRESULT CHxFiles::Convert(BSTR source)
{
    return Guarded(kIdConvert, [&] {
        // Picks up a path that was saved after this object was made.
        if (path_.empty())
            path_ = AsFolder(ReadText(kPathKey));
        Require(!path_.empty(), kNoOutputPath);
        CreateOutputFolder();
        Require(source, E_INVALIDARG);

        // A copy with a reference of its own, so the batch keeps its model even if template_ is
        // replaced while it runs.
        const api::Stream model = Template(kInvalidBatchDestination);
        const ConversionOptions options{
            .outputPath = path_,
            .type = imageType_.vt == VT_I4 ? imageType_.As<hxPixelTypeCode>() : hxptNone,
            .overwrite = overwrite_,
            .splitFrames = splitFrames_,
        };
        const bool allConverted = BatchConverter({*ControllingUnknown(), model}, options, *this)
                                      .Run(ListBatchFiles(View(source), recursive_));

        // Saved only once Run has returned, even if some files have failed. A batch that ends in
        // an exception leaves the earlier choice in the settings.
        SaveSetting(kSection, kFormatKey, model.Format());
        SaveSetting(kSection, kCompressionKey, model.Compression());
        return allConverted ? S_OK : kSomeFailed;
    });
}

// An empty name asks for one from MakeStoredName; any other goes through PlaceGivenName. The name
// that was used is handed back only after the file is written and closed, so `storedName` is null
// after a failure.
HRESULT CHxFiles::Store(IHxImage* image, BSTR fileName, BSTR* storedName)
{
    return Guarded(kIdStore, [&] {
        Result(storedName) = nullptr;
        // Must come before MakeStoredName, which reads template_ without creating it.
        const BatchStreams streams(*ControllingUnknown(), Template(kInvalidBatchSource));
        Require(image, kInvalidBatchSource);

        const std::u16string name = View(fileName).empty() ? MakeStoredName(streams.Extension())
                                                           : PlaceGivenName(View(fileName));
        // The name is empty if there is no prefix and the template stream has no path either.
        Require(!name.empty(), kInvalidDestination);
        const api::Stream output = streams.NewOutput();
        // Gives each stage one error code, so that the caller can tell a bad destination from a
        // bad image, and keeps the detail of the original error.
        const auto step = [](HRESULT failure, const std::function<void()>& action) {
            try {
                action();
            } catch (const Error& error) {
                Throw(failure, error.Detail());
            }
        };
        step(kInvalidDestination, [&] { output.Open(name, hxSTREAM_WRITE); });
        step(kInvalidSource, [&] { output.Write(image); });
        output.Close();
        ReturnText(storedName, name);
    });
}

// Writes each attribute that the stream lists into the property bag, under its own name. Without a
// stream, the template stream is described.
HRESULT CHxFiles::SaveSettings(IUnknown* propertyBag, IHxStream* stream)
{
    return Guarded(kIdSaveSettings, [&] {
        Require(propertyBag, E_INVALIDARG);
        IHxStream* const described = stream ? stream : Template(kNoTemplateStream).Raw();
        ComPtr<IHxStreamAttributes> attributes;
        // The result is not looked at; the test for null below covers a failure too.
        described->get_Attributes(attributes.Put());
        Require(attributes, kNoTemplateStream);

        const auto bag = TryQuery<IPropertyBag>(propertyBag);
        ComPtr<IUnknown> names;
        attributes->get__NewEnum(names.Put());
        // An object that is no property bag is refused here, before anything is written.
        Require(bag && names, E_INVALIDARG);
        for (const Variant& name : Enumerate(names.Get())) {
            // Many attributes can be had only of an open file; those are written empty.
            Variant value;
            attributes->get_Item(name, &value);
            bag->Write(name.As<std::u16string>().c_str(), &value);
        }
    });
}

HRESULT CHxFiles::get_FileSignature(VARIANT path, BSTR* signature)
{
    return Guarded(kIdFileSignature, [&] {
        Require(signature, E_INVALIDARG);
        const std::u16string name = FileNameOf(Variant::ValueOf(path));
        // The host is optional here: without an engine the meter gets null, and the signature is
        // still computed. Store, in contrast, needs the host for its streams.
        const api::Engine engine = FindHostEngine(ControllingUnknown());
        HXU::CHxProgressMeter meter(engine ? engine.Progress() : nullptr);
        ReturnText(signature, ComputeFileSignature(ToPath(name), meter));
    });
}

HRESULT CHxFiles::get_OutputStream(IHxStream** stream)
{
    return Guarded(kIdOutputStream, [&] {
        // The caller's pointer must be null on entry, since overwriting another would lose the
        // reference that it holds. The copy that is detached next gives the caller a reference of
        // its own, and template_ keeps its one.
        Require(!Result(stream), E_INVALIDARG);
        *stream = api::Stream(Template(kNoHelperClass)).Detach();
    });
}

// Takes either no type, if the format can hold them all, or 8-bit grey or RGB that the format
// supports. A refused value leaves the earlier choice in place.
HRESULT CHxFiles::put_OutputImageType(VARIANT type)
{
    return Guarded(kIdOutputImageType, [&] {
        const api::Stream& model = Template(E_INVALIDARG);
        const Variant value = Variant::ValueOf(type);
        if (AsksForNoType(value)) {
            Require(HoldsEveryType(model.Format()), E_INVALIDARG);
            // Kept in this object alone: the setting is not changed, so a new object starts from
            // the type that was last saved.
            imageType_ = value;
            return;
        }
        const hxPixelTypeCode code = ImageTypeCode(value);
        Require((code == hxptGray8 || code == hxptRGB8) && model.SupportsImageType(value),
                E_INVALIDARG);
        imageType_ = code;
        SaveSetting(kSection, kImageTypeKey, code);
    });
}

// The reference is to template_ itself, so a caller that must keep the stream copies it. Without
// saved settings the format is tif, uncompressed.
const api::Stream& CHxFiles::Template(HRESULT failure)
{
    if (template_)
        return template_;
    // Whatever goes wrong in the creation is reported as the code that the caller chose.
    Require(SUCCEEDED(ToHResult([&] { template_ = api::Stream::Create(CLSID_HxStream); })),
            failure);
    // A saved choice that is no longer valid must not keep the caller from making another.
    template_.Raw()->put_Format(Bstr(ReadText(kFormatKey, u"tif")).Get());
    template_.Raw()->put_Compression(ReadSetting<LONG>(kSection, kCompressionKey, hxscNone));
    return template_;
}

// Names are relative to the output folder: with "scans/", "run/a.tif" becomes "scans/run/a.tif". A
// name that begins with a slash or has ".." anywhere in it is used as it stands. No extension is
// added.
std::u16string CHxFiles::PlaceGivenName(std::u16string_view name) const
{
    CreateOutputFolder();
    const bool standsAlone = name.starts_with(u'/') || name.find(u"..") != name.npos;
    return (standsAlone ? u"" : path_) + std::u16string(name);
}

// With the folder "scans/", the prefix "img" and the number "009", the name is "scans/img009.tif"
// and the next number "010". If that file exists and may not be overwritten, "scans/img010.tif" is
// tried. Without a prefix the template's own path is returned, whether or not such a file exists.
std::u16string CHxFiles::MakeStoredName(const std::u16string& extension)
{
    if (prefix_.empty())
        return template_.FullPathName();
    CreateOutputFolder();
    std::u16string name;
    do {
        name = path_ + prefix_ + number_ + extension;
        // Advances before the test, so that each round tries a new name and the next call starts
        // after the one returned. The number moves on even if the file is then not written. The
        // saved setting stays as it was.
        number_ = NextOutputNumber(number_);
    } while (!overwrite_ && FileExists(ToPath(name)));
    return name;
}

/// A folder that cannot be made shows when a file is opened in it.
void CHxFiles::CreateOutputFolder() const
{
    // The code that ToHResult returns is dropped on purpose. An empty path has no folder to make.
    if (!path_.empty())
        ToHResult([&] { CreateFolders(ToPath(path_)); });
}

std::string RegistryScript()
{
    // NoRemove keeps the CLSID key, which all classes share, when this one is unregistered. The
    // model 'both' lets the object live in either kind of apartment.
    return R"(HKCR { NoRemove CLSID { NoRemove %CLSID% {
        InprocServer32 { val ThreadingModel = s 'both' }
    } } })";
}

} // namespace

// The class is local to this file, so this entry is how the rest of the library gets to create it.
HXU::ClassEntry FilesClass()
{
    return {CLSID_HxFiles, u"HxStreamLib.HxFiles", Allocate<CHxFiles>, RegistryScript};
}

} // namespace hx::stream
