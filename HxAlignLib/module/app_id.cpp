/*
 * Returns the registry script that puts an AppID value under a class's CLSID key.
 */
#include "HxAlignLib/module/app_id.h"

namespace hx::align {

std::string AppIdScript()
{
    return R"(
HKCR {
    NoRemove CLSID {
        NoRemove %CLSID% { val AppID = s '{2157F4BB-AE87-4E55-8F8F-5C0A390BAABF}' }
    }
})";
}

} // namespace hx::align
