/*
 * Checks that each listed way of obtaining a gauge costs exactly one AddRef, and that letting go
 * costs exactly one Release. The gauge is created inside a counting outer object, and COM's
 * aggregation rules send the reference calls of its interfaces there. One test runs a table of
 * hand-outs against the same gauge and compares the counts before, during and after the holding of
 * each result.
 */
#include "tests/platform/server/interfaces/gauge.h"

#include "platform/com/activation.h"

#include <gtest/gtest.h>

#include <functional>

namespace hx {
namespace {

struct Counts {
    int addRefs = 0;
    int releases = 0;

    bool operator==(const Counts&) const = default;
};

// Lets a failed comparison print as "2 AddRef, 1 Release" instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& counts)
{
    return out << counts.addRefs << " AddRef, " << counts.releases << " Release";
}

/// Aggregates a gauge, so that every reference taken to any of its interfaces is counted here.
class CountingOuter final : public IUnknown {
public:
    // Passing `this` as the outer object makes the gauge an aggregate. What comes back is the
    // gauge's own IUnknown, through which the outer object controls its lifetime.
    CountingOuter() : inner_(CreateObject(u"HxSampleLib.HxGauge", this)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // IUnknown must be answered by the outer object, as it is the identity of the whole. Other
        // interfaces come from the gauge, whose AddRef then arrives here.
        if (iid != IID_IUnknown)
            return inner_->QueryInterface(iid, object);
        *object = this;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override
    {
        ++counts_.addRefs;
        return ++references_;
    }

    ULONG Release() override
    {
        ++counts_.releases;
        // Nothing is deleted at zero, because the object lives on the stack of the test.
        return --references_;
    }

    Counts CountsSince(const Counts& before) const
    {
        return {counts_.addRefs - before.addRefs, counts_.releases - before.releases};
    }

    const Counts& counts() const { return counts_; }
    ULONG references() const { return references_; }

private:
    // Declared first, so that they outlive the gauge, which may release a reference as it goes.
    Counts counts_;
    ULONG references_ = 0;
    ComPtr<IUnknown> inner_;
};

/// What a client already holds of the gauge.
struct Held {
    // Both members are C++ references, so building a Held adds nothing to the counts.
    const api::Gauge& gauge;
    const ComPtr<IHxGauge>& pointer;
};

/// A way in which a client comes to hold an object.
struct HandOutCase {
    const char* name;
    // Must leave its result in `kept` and have dropped its temporaries on return, as the counts
    // are read right afterwards.
    std::function<void(const Held& held, api::Unknown& kept)> handOut;
};

// The caller owns the reference that QueryInterface took, and must hand it to an Attach.
IHxGauge* NewReference(const api::Gauge& gauge)
{
    void* raw = nullptr;
    Check(gauge->QueryInterface(IHxGauge::kIid, &raw));
    return static_cast<IHxGauge*>(raw);
}

const HandOutCase kHandOuts[] = {
    {"a property", [](const Held& held, api::Unknown& kept) { kept = held.gauge.Partner(); }},
    {"an out parameter",
     [](const Held& held, api::Unknown& kept) {
         std::u16string label;
         api::Gauge self;
         Variant level;
         held.gauge.Report(label, self, level);
         // Moved, since a copy would add an AddRef now and a Release when self goes.
         kept = std::move(self);
     }},
    {"As", [](const Held& held, api::Unknown& kept) { kept = held.gauge.As<api::Labelled>(); }},
    {"TryAs",
     [](const Held& held, api::Unknown& kept) { kept = held.gauge.TryAs<api::Labelled>(); }},
    {"Query",
     [](const Held& held, api::Unknown& kept) { kept = api::Labelled::Query(held.gauge); }},
    {"TryQuery",
     [](const Held& held, api::Unknown& kept) { kept = api::Labelled::TryQuery(held.gauge); }},
    {"Attach", [](const Held& held,
                  api::Unknown& kept) { kept = api::Gauge::Attach(NewReference(held.gauge)); }},
    {"a ComPtr returned",
     [](const Held& held, api::Unknown& kept) {
         kept = api::Gauge(ComPtr<IHxGauge>::Attach(NewReference(held.gauge)));
     }},
    {"a ComPtr kept",
     [](const Held& held, api::Unknown& kept) { kept = api::Gauge(held.pointer); }},
    {"a borrowed pointer",
     [](const Held& held, api::Unknown& kept) { kept = api::Gauge(held.gauge.Raw()); }},
    {"a copy handed out",
     [](const Held& held, api::Unknown& kept) {
         IHxGauge* raw = nullptr;
         // The temporary copy takes one reference, which has to pass on to raw. A CopyTo that
         // added another would show as 2 AddRef, 1 Release.
         api::Gauge(held.gauge).CopyTo(&raw);
         kept = api::Gauge::Attach(raw);
     }},
};

TEST(WrapperReferences, AnObjectHandedOutHoldsExactlyOneReference)
{
    // Declared before the pointers to it, so that they are released while it still exists.
    CountingOuter outer;
    const auto gauge = api::Gauge::Query(&outer);
    const auto pointer = Query<IHxGauge>(&outer);
    // As its own partner, the gauge hands out through Partner() an object whose references are
    // counted here.
    gauge.SetPartner(gauge);
    for (const HandOutCase& handOut : kHandOuts) {
        SCOPED_TRACE(handOut.name);
        const Counts before = outer.counts();
        const ULONG references = outer.references();
        api::Unknown kept;
        handOut.handOut({gauge, pointer}, kept);
        ASSERT_TRUE(kept);
        EXPECT_EQ(outer.CountsSince(before), (Counts{1, 0}));

        kept = nullptr;
        EXPECT_EQ(outer.CountsSince(before), (Counts{1, 1}));
        EXPECT_EQ(outer.references(), references);
    }
    // Gives back the reference that the gauge has held to itself through the outer object.
    gauge.SetPartner(nullptr);
}

} // namespace
} // namespace hx
