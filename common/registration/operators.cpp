/*
 * Runs one registration or removal of operators from end to end, and turns a failure into an
 * HRESULT. The folder is locked before the table reads the existing file, and stays locked until
 * the new one is saved and the help is merged.
 */
#include "common/registration/operators.h"

#include "common/registration/help_merge.h"
#include "common/registration/operator_table.h"
#include "platform/base/error.h"
#include "platform/base/message_box.h"
#include "platform/files/folder_lock.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

namespace HXU {
namespace {

/// Call this only inside a catch block.
std::string CurrentExceptionText()
{
    try {
        throw;
    } catch (const hx::Error& error) {
        // The messages add their own full stop, so one at the end of the detail is cut off.
        if (!error.Detail().empty())
            return std::string(hx::TrimRight(error.Detail(), "."));
    } catch (...) {
    }
    // Reached for an empty detail and for other exceptions. The caller's exception is current
    // again here, and its code is shown in decimal: E_ABORT gives -2147467260.
    return std::to_string(hx::CurrentExceptionCode());
}

void InstallHelp(std::u16string_view libraryHelp)
{
    try {
        // A help file that cannot be opened is passed over without a message; failures after that
        // are shown below.
        MergeHelpContents(hx::ToPath(kProductHelpFile), hx::StoredNameToPath(libraryHelp));
    } catch (...) {
        hx::ShowMessageBox("Error while installing help file",
                           fmt::format("Could not install help file: {}.", CurrentExceptionText()));
    }
}

} // namespace

HRESULT RegisterOperators(const std::filesystem::path& server, bool registering,
                          const std::filesystem::path& otherOperatorLibrary)
{
    try {
        const hx::typelib::LibraryView& own = hx::typelib::OpenLibrary(server);
        // Two registrations at once would each write the file without the other's members.
        const hx::FolderLock lock(server.parent_path());
        HxOperatorTable table(own, otherOperatorLibrary);
        if (registering ? table.Register() : table.Unregister()) {
            table.Commit();
            if (registering)
                InstallHelp(own.Model().helpFile);
        }
        return S_OK;
    } catch (...) {
        if (registering) {
            hx::ShowMessageBox(
                "Error while registering operators",
                fmt::format("\"{}\": {}.", kOperatorLibraryFile, CurrentExceptionText()));
        }
        return hx::CurrentExceptionCode();
    }
}

} // namespace HXU
