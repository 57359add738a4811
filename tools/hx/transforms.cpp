/*
 * Converts alignment transforms between the library's records and structs, and between steps from
 * the frame before and places relative to a reference frame. Steps are accumulated outwards from
 * the reference, and differences of neighbouring places give them back. The first frame has none
 * before it, so its step is ignored one way and comes out as the identity the other.
 */
#include "tools/hx/transforms.h"

#include "common/values/arrays.h"
#include "common/values/records.h"

namespace hx::cli {

std::vector<Transform> TransformsOf(const Variant& records)
{
    // A record is four numbers in a row.
    const std::vector<double> numbers = HXU::ToVector<double>(records);
    // Numbers left over after the last whole record are dropped by the division.
    std::vector<Transform> transforms(numbers.size() / 4);
    for (std::size_t i = 0; i < transforms.size(); ++i)
        transforms[i] = {numbers[4 * i], numbers[4 * i + 1], numbers[4 * i + 2],
                         numbers[4 * i + 3]};
    return transforms;
}

Variant RecordsOf(const std::vector<Transform>& transforms)
{
    Variant records;
    HXU::CreateRecordArray(records, HXU::kAffineTransform, transforms.data(), transforms.size(),
                           true);
    return records;
}

std::vector<Transform> FromReference(const std::vector<Transform>& steps, std::size_t reference)
{
    // The reference keeps the default identity; it must index a frame unless there are none.
    std::vector<Transform> placed(steps.size());
    for (std::size_t i = reference + 1; i < steps.size(); ++i) {
        const Transform& before = placed[i - 1];
        placed[i] = {before.dx + steps[i].dx, before.dy + steps[i].dy,
                     before.angle + steps[i].angle, before.scale * steps[i].scale};
    }
    // Going back undoes the step into the later frame: with dx steps 0, 2, 3 and reference 1,
    // frame 0 lies at -2 and frame 2 at 3.
    for (std::size_t i = reference; i-- > 0;) {
        const Transform& after = placed[i + 1];
        const Transform& step = steps[i + 1];
        placed[i] = {after.dx - step.dx, after.dy - step.dy, after.angle - step.angle,
                     after.scale / step.scale};
    }
    return placed;
}

std::vector<Transform> StepsOf(const std::vector<Transform>& fromReference)
{
    std::vector<Transform> steps(fromReference.size());
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const Transform& before = fromReference[i - 1];
        const Transform& now = fromReference[i];
        steps[i] = {now.dx - before.dx, now.dy - before.dy, now.angle - before.angle,
                    now.scale / before.scale};
    }
    return steps;
}

} // namespace hx::cli
