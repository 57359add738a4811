#include "HxRegionLib/segmentation/tag_links.h"

namespace hx::region {
namespace {

struct Contact {
    int32_t tag;
    int32_t nextTag;
    int64_t shared;

    std::pair<int32_t, int32_t> Tags() const { return {tag, nextTag}; }
};

/// Gathers the contacts between the runs of two masks.
class ContactFinder {
public:
    /// Runs `reach` pixels apart, along or across the rows, are still in contact.
    ContactFinder(const CHxScanList& mask, const CHxScanList& next, int32_t reach)
        : mask_(mask), next_(next), reach_(reach), latest_(mask.FeatureCount(), kNone)
    {
    }

    /// A pair of blobs may come more than once.
    std::vector<Contact> Find() &&
    {
        for (int32_t y = mask_.Bounds().top; y <= mask_.Bounds().bottom; ++y) {
            for (int32_t nextY = y - reach_; nextY <= y + reach_; ++nextY)
                CompareRows(y, nextY);
        }
        return std::move(contacts_);
    }

private:
    static constexpr size_t kNone = -1;

    void CompareRows(int32_t y, int32_t nextY)
    {
        const RunSpan runs = mask_.Row(y);
        const RunSpan nextRuns = next_.Row(nextY);
        const auto tags = mask_.RowLabels(y);
        const auto nextTags = next_.RowLabels(nextY);

        size_t first = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            while (first < nextRuns.size() && nextRuns[first].x1 < runs[i].x0 - reach_)
                ++first;
            for (size_t j = first; j < nextRuns.size() && nextRuns[j].x0 <= runs[i].x1 + reach_;
                 ++j)
                Add(tags[i], nextTags[j], y == nextY ? runs[i].ClippedTo(nextRuns[j]).Length() : 0);
        }
    }

    /// A blob mostly meets the same partner row after row, which then takes one record.
    void Add(int32_t tag, int32_t nextTag, int32_t shared)
    {
        size_t& latest = latest_[tag];
        if (latest == kNone || contacts_[latest].nextTag != nextTag) {
            latest = contacts_.size();
            contacts_.push_back({tag, nextTag, 0});
        }
        contacts_[latest].shared += shared;
    }

    const CHxScanList& mask_;
    const CHxScanList& next_;
    const int32_t reach_;
    std::vector<size_t> latest_; ///< Per tag, its last record in contacts_.
    std::vector<Contact> contacts_;
};

int32_t OverlapOf(int64_t shared)
{
    return shared == 0 ? TagLink::kTouchOnly : Saturate(double(shared));
}

} // namespace

std::vector<TagLink> LinkTagsByOverlap(const CHxScanList& mask, const CHxScanList& next,
                                       hxRequiredOverlap required)
{
    std::vector<Contact> contacts = ContactFinder(mask, next, required == hxroConnect8).Find();
    std::ranges::sort(contacts, {}, &Contact::Tags);

    std::vector<TagLink> links;
    for (auto contact = contacts.begin(); contact != contacts.end();) {
        const auto tags = contact->Tags();
        int64_t shared = 0;
        for (; contact != contacts.end() && contact->Tags() == tags; ++contact)
            shared += contact->shared;
        if (shared >= required)
            links.push_back({tags.first, tags.second, OverlapOf(shared)});
    }
    return links;
}

} // namespace hx::region
