/*
 * Gives a stream its configuration of file properties, answers how an item read from a file is to
 * be stored, and saves what was added. Reading goes through Config(), which prefers the stream's
 * own copy to the shared one; changing goes through ConfigToChange(), which makes that copy and
 * notes that there is something to save. LocateConfigFile sets the path that SaveIfChanged writes
 * to by default, so without it a save needs a path of its own. Collections are passed about as
 * indices, since copying the configuration moves them in memory.
 */
#include "HxStreamLib/file_properties/file_prop_info.h"

#include "HxStreamLib/core/texts.h"
#include "HxStreamLib/file_properties/config_cache.h"
#include "HxStreamLib/file_properties/config_xml.h"
#include "common/host_access/application.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"

namespace hx::stream {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kConfigFile = "VesFilePropertyConfig.xml";
constexpr std::string_view kCompanionFile = "VesFileProperties.xml";
constexpr std::string_view kXmlFolder = "XML";

/// Empty if there is no host, or it has no folder for the user.
fs::path UserTemplatesFolder()
{
    const api::Engine application = HXU::GetHostApplication();
    const std::u16string userFolder = application ? application.UserFolder() : u"";
    return userFolder.empty() ? fs::path() : ToPath(userFolder) / "Templates";
}

/// A folder that cannot be made shows later, as a configuration that cannot be saved.
void TryCreateFolders(const fs::path& folder)
{
    ToHResult([&] { CreateFolders(folder); });
}

/// Moves the file to the first of its names with ".unreadable", ".unreadable.1", ... that is free,
/// so that no copy kept before is lost.
void KeepAside(const fs::path& file)
{
    for (int copy = 0;; ++copy) {
        fs::path aside = fs::path(file) += ".unreadable";
        if (copy > 0)
            aside += "." + std::to_string(copy);
        if (RenameUnlessTaken(file, aside))
            return;
    }
}

void CopyCompanionFile(const fs::path& shippedFolder, const fs::path& templates)
{
    TryCreateFolders(templates / kXmlFolder);
    ToHResult(
        [&] { CopyFile(shippedFolder / kCompanionFile, templates / kXmlFolder / kCompanionFile); });
}

const FilePropertyInfo* IfStored(const FilePropertyInfo* item, const FilePropertyRequest& request)
{
    using enum FilePropertyType;
    if (!item || item->property.empty() || item->support == FilePropertySupport::Ignore)
        return nullptr;
    if (request.support == FilePropertySupport::Normal && item->support != request.support)
        return nullptr;
    const bool fits = request.type == Any || request.type == item->type ||
                      (request.type == String && item->type == Date);
    return fits ? item : nullptr;
}

} // namespace

bool CHxStreamFilePropInfo::LocateConfigFile(const fs::path& path)
{
    // Stays empty if the caller gave a path, which also keeps the steps below from making folders
    // or copying the companion file. With neither a path nor a user folder configPath_ is empty
    // too, and a save then needs a path of its own.
    const fs::path templates = path.empty() ? UserTemplatesFolder() : fs::path();
    configPath_ = templates.empty() ? path : templates / "File Properties" / kConfigFile;
    if (LoadConfig(configPath_)) {
        changed_ = false;
        return true;
    }
    // A missing file leaves this empty; one that exists but did not load is remembered, so that
    // SaveIfChanged moves it away before writing there.
    unreadable_ = FileExists(configPath_) ? configPath_ : fs::path();
    if (!templates.empty())
        TryCreateFolders(configPath_.parent_path());

    const fs::path shippedFolder = HXU::ThisModule().Folder() / kXmlFolder;
    if (!LoadConfig(shippedFolder / kConfigFile))
        return false;
    // Nothing was edited, but the default must count as a change, or SaveIfChanged would return
    // without writing it to configPath_.
    changed_ = true;
    if (!templates.empty())
        CopyCompanionFile(shippedFolder, templates);
    return true;
}

bool CHxStreamFilePropInfo::LoadConfig(const fs::path& path)
{
    // Held in a local until it is known to be there, so that a failure leaves both configurations
    // as they were. On success the own copy must go, because Config() would still prefer it to the
    // new file.
    std::shared_ptr<const FilePropertyConfig> config = SharedConfig(path);
    if (!config)
        return false;
    loaded_ = std::move(config);
    own_.reset();
    return true;
}

bool CHxStreamFilePropInfo::SaveIfChanged(const fs::path& path) noexcept
{
    const fs::path& target = path.empty() ? configPath_ : path;
    if (!changed_ || target.empty())
        return !changed_;
    changed_ = FAILED(ToHResult([&] {
        // A file that the user may have edited by hand is not lost for a typing error.
        if (!unreadable_.empty() && target == unreadable_)
            KeepAside(target);
        // Cleared between the move and the save: if the move throws, the next save tries it again;
        // if the save fails, the old file is already aside and changed_ stays true.
        unreadable_.clear();
        WriteConfig(Config()).Save(target);
    }));
    return !changed_;
}

void CHxStreamFilePropInfo::Clear()
{
    loaded_.reset();
    own_.reset();
}

const FilePropertyConfig& CHxStreamFilePropInfo::Config() const
{
    static const FilePropertyConfig kEmpty;
    if (own_)
        return *own_;
    return loaded_ ? *loaded_ : kEmpty;
}

int CHxStreamFilePropInfo::FindCollection(std::u16string_view name) const
{
    const std::vector<FilePropertyCollection>& collections = Config().collections;
    // An empty name matches nothing, so FindOrAddCollection adds another collection for each call
    // with one.
    for (int i = 0; i < std::ssize(collections) && !name.empty(); ++i) {
        if (EqualsNoCase(collections[i].Name(), name))
            return i;
    }
    return kNoCollection;
}

int CHxStreamFilePropInfo::AddCollection(std::u16string_view name, bool hasNumericIds)
{
    std::vector<FilePropertyCollection>& collections = ConfigToChange().collections;
    collections.emplace_back(std::u16string(name), HxFormatStringResource(kNewCategoryText),
                             hasNumericIds);
    // Collections are only appended here, so an index stays good until LoadConfig or Clear
    // replaces the configuration.
    return static_cast<int>(collections.size() - 1);
}

int CHxStreamFilePropInfo::FindOrAddCollection(std::u16string_view name)
{
    const int found = FindCollection(name);
    return found != kNoCollection ? found : AddCollection(name);
}

const FilePropertyInfo*
CHxStreamFilePropInfo::ResolvePropertyById(int collection, LONG id,
                                           const FilePropertyRequest& request)
{
    const FilePropertyCollection* items = CollectionAt(collection);
    const FilePropertyInfo* item = items ? items->FindPropertyById(id) : nullptr;
    // A new item takes its type and support from the request and then passes the same filter as a
    // known one. For example, a request at level Obscure adds the item as Obscure, and a later one
    // at Normal finds it and gets null.
    if (items && !item && request.add)
        item = &AddProperty(collection, {id, TextIdOfNumber(id)}, kNumberedTagText, request);
    return IfStored(item, request);
}

const FilePropertyInfo*
CHxStreamFilePropInfo::ResolvePropertyByTextId(int collection, std::u16string_view id,
                                               const FilePropertyRequest& request)
{
    const FilePropertyCollection* items = CollectionAt(collection);
    const FilePropertyInfo* item = items ? items->FindPropertyByTextId(id) : nullptr;
    if (items && !item && request.add)
        item = &AddProperty(collection, {.textId = std::u16string(id)}, kNamedTagText, request);
    return IfStored(item, request);
}

const FilePropertyCollection* CHxStreamFilePropInfo::CollectionAt(int index) const
{
    const std::vector<FilePropertyCollection>& collections = Config().collections;
    return index >= 0 && index < std::ssize(collections) ? &collections[index] : nullptr;
}

const FilePropertyInfo& CHxStreamFilePropInfo::AddProperty(int collection, FilePropertyInfo item,
                                                           LONG namePattern,
                                                           const FilePropertyRequest& request)
{
    // Looked up again by index: ConfigToChange may just have made the copy, and the caller's
    // pointer then still leads into the shared configuration, which must not change.
    FilePropertyCollection& items = ConfigToChange().collections[collection];
    item.name = item.property = HxFormatStringResource(namePattern, {items.Name(), item.textId});
    item.description = HxFormatStringResource(kNewTagText);
    item.type = request.type;
    item.support = request.support;
    item.isImageProperty = request.isImageProperty;
    return items.Add(std::move(item));
}

FilePropertyConfig& CHxStreamFilePropInfo::ConfigToChange()
{
    // Config() is read while own_ is still null, so this copies the loaded file, or the empty
    // configuration if there is none. Later calls change the same copy.
    if (!own_)
        own_ = std::make_unique<FilePropertyConfig>(Config());
    changed_ = true;
    return *own_;
}

} // namespace hx::stream
