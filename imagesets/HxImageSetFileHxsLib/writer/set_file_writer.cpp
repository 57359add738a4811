#include "imagesets/HxImageSetFileHxsLib/writer/set_file_writer.h"

#include "imagesets/HxImageSetFileHxsLib/document/set_names.h"
#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"
#include "imagesets/HxImageSetFileHxsLib/writer/layout_text.h"
#include "imagesets/HxImageSetFileHxsLib/writer/set_element_writer.h"
#include "interfaces/host/item.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"

namespace hx::imagesets {
namespace {

/// The root of a document of the format, which names the file that it is written to.
XmlDocument StartDocument(const std::filesystem::path& path)
{
    XmlDocument document(u"ImageSets");
    XmlNode root = document.Root();
    AppendLineBreaks(root, 2);
    root.SetAttribute(u"fileID", kSetFileId);
    root.SetAttribute(u"fileVersion", kSetFileVersion);
    root.SetAttribute(u"fullPath", XmlText(PathText(path)));
    return document;
}

/// Closes the root's last line and declares the document.
void EndDocument(XmlDocument& document)
{
    XmlNode root = document.Root();
    AppendLineBreaks(root, 1);
    document.PrependDeclaration();
}

} // namespace

std::filesystem::path SetFileFolder(const std::filesystem::path& path)
{
    const std::filesystem::path folder = FullPath(path).parent_path();
    return folder == folder.root_path() ? std::filesystem::path() : folder;
}

std::u16string StoredFramePath(const std::filesystem::path& frame,
                               const std::filesystem::path& folder)
{
    // A frame named relative to the working folder, as frames written beside a set file given
    // by a relative path are, is compared in full: the reader takes a relative name as the set
    // file's.
    const std::u16string text = PathText(FullPath(frame));
    if (folder.empty())
        return text;
    const std::u16string prefix = PathText(folder) + u'/';
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

XmlDocument WriteSetDocument(const api::ImageSets& sets, const api::ImageSet& set,
                             const std::filesystem::path& path, const SetWriting& writing)
{
    XmlDocument document = StartDocument(path);
    XmlNode root = document.Root();
    // A collection is named by its item, and has no description of its own.
    root.SetAttribute(u"name", XmlText(sets ? writing.engine.ItemOf(sets).Name() : set.Name()));
    root.SetAttribute(u"description", XmlText(sets ? std::u16string() : set.Description()));
    const SetElementWriter writer(writing, SetFileFolder(path));
    if (sets) {
        for (LONG i = 0; i < sets.Count(); ++i)
            writer.Write(sets.Item(Variant(i)), root, kSetElementLevel);
    } else {
        writer.Write(set, root, kSetElementLevel);
    }
    EndDocument(document);
    return document;
}

XmlDocument WriteTemplateDocument(const api::ImageSetTemplates& templates,
                                  const api::ImageSetTemplate& model,
                                  const std::filesystem::path& path, const SetWriting& writing)
{
    XmlDocument document = StartDocument(path);
    XmlNode root = document.Root();
    const SetElementWriter writer(writing, {});
    if (templates) {
        for (LONG i = 0; i < templates.Count(); ++i)
            writer.WriteTemplate(templates.Item(i), root, kSetElementLevel);
    } else {
        writer.WriteTemplate(model, root, kSetElementLevel);
    }
    EndDocument(document);
    return document;
}

} // namespace hx::imagesets
