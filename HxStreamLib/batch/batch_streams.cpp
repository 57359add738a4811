#include "HxStreamLib/batch/batch_streams.h"

#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/dispatch/save_options.h"
#include "interfaces/HxStreamLib/stream_attributes.h"

namespace hx::stream {

BatchStreams::BatchStreams(IUnknown& owner, api::Stream model)
    : owner_(owner), engine_(RequireHostEngine(&owner)), model_(std::move(model))
{
}

api::Stream BatchStreams::NewInput() const
{
    return engine_.CreateObject(u"HxStream", &owner_).As<api::Stream>();
}

api::Stream BatchStreams::NewOutput() const
{
    api::Stream output = NewInput();
    model_.Clone(output);
    // Opening it in another mode than this would drop the format object, and its settings with it.
    output.SetReadWriteMode(hxSTREAM_WRITE);

    // Clone leaves out what only one format has, such as its quality.
    const std::u16string format = model_.Format();
    SaveOptionInfo option;
    for (LONG number = 1; ReadSaveOption(format, number, option) != kNoSaveOption; ++number)
        output.Attributes().SetItem(option.propertyId, model_.Attributes().Item(option.propertyId));
    return output;
}

} // namespace hx::stream
