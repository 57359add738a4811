/*
 * Times the lookup of child items by name and by identifier under a parent with 100,000 children
 * against one with 100. Each family creates its children once, outside the timing, and then runs
 * the same number of lookups, so a difference comes from the number of children.
 */
#include "bench/support/ratio.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/item.h"
#include "platform/text/encoding.h"

namespace hx::host {
namespace {

constexpr LONG kFirstId = 200'000;
constexpr int kLookups = 100'000;

/// An item with many children, each with a name and an identifier.
class Family {
public:
    // parent_ is created through application_, which must therefore stay declared before it.
    // Families reuse the same child names and identifiers, so lookups have to pass the parent.
    Family(api::HostApplication application, std::u16string_view name, int size)
        : application_(std::move(application)), parent_(application_.CreateItem(u"User", name))
    {
        for (int i = 0; i < size; ++i) {
            names_.push_back(FromUtf8("child " + std::to_string(i)));
            application_.CreateItem(u"User", names_.back(), parent_).SetId(kFirstId + i);
        }
    }

    void FindChildren() const
    {
        for (int i = 0; i < kLookups; ++i) {
            // The index wraps, so a family of 100 is walked 1,000 times while one of 100,000 is
            // walked once.
            const LONG index = i % static_cast<LONG>(names_.size());
            benchmark::DoNotOptimize(application_.FindItem(names_[index], parent_));
            benchmark::DoNotOptimize(application_.GetService(kFirstId + index, parent_));
        }
    }

private:
    api::HostApplication application_;
    api::ObjMgrItem parent_;
    std::vector<std::u16string> names_;
};

/// The same work in both; the target leaves room for the cache misses of the larger.
void FindAmong100000Children(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const Family large(engine.As<api::HostApplication>(), u"large", 100'000);
    const Family small(engine.As<api::HostApplication>(), u"small", 100);
    bench::Compare(
        state, {3, "among 100"}, [&] { large.FindChildren(); }, [&] { small.FindChildren(); });
    engine.Reset();
}
HX_BENCHMARK(FindAmong100000Children);

} // namespace
} // namespace hx::host
