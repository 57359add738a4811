#include "bench/support/deltavision_files.h"
#include "bench/support/ratio.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "platform/files/paths.h"

namespace hx::bench {
namespace {

void ReadProperties(const std::filesystem::path& path)
{
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(path), hxSTREAM_READ_PROPERTIES);
    stream.Read().Close();
}

/// Every frame is given its channel's name and wavelength, its colours and its Z.
void ReadPropertiesOfManyDvSections(benchmark::State& state)
{
    const TemporaryFile few = ManySectionsDv(20000);
    const TemporaryFile many = ManySectionsDv(200000);
    Compare(
        state, kLinearGrowth, [&] { ReadProperties(many.Path()); },
        [&] { ReadProperties(few.Path()); });
}
HX_BENCHMARK(ReadPropertiesOfManyDvSections);

} // namespace
} // namespace hx::bench
