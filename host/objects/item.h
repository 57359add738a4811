#pragma once

#include "host/objects/binding.h"
#include "host/objects/child_list.h"
#include "host/objects/compact_text.h"
#include "host/objects/made_on_use.h"
#include "host/objects/service.h"
#include "host/objects/sink_list.h"

#include <memory>
#include <optional>

namespace hx::host {

/// A node of the object tree. A parent owns its children; a child knows its parent without a count.
/// The methods of the interface are in item_face.cpp.
class Item : public Service<IHxObjMgrItem> {
public:
    static constexpr IID kImplementationIid = Guid("123C3E42-D8A8-11D2-A442-000000000000");

    /// What describes an item. Those of a class's declared members are shared by every item made
    /// for them, and keep the class's description alive.
    using SharedMember = std::shared_ptr<const Member>;

    /// An empty item outside the tree.
    static ComPtr<Item> Create(IHxHostApplication& application, Member description);
    static ComPtr<Item> Create(IHxHostApplication& application, SharedMember description);

    /// The object itself if it is an item, else the item that it is connected to, else null.
    static ComPtr<Item> Of(IUnknown* object);

    const std::u16string& Name() const { return description_->name; }
    DISPID Id() const { return id_; }
    /// What the item was made for; its identifier is Id(), which may have changed since.
    const Member& Description() const { return *description_; }
    bool IsAlive() const { return alive_ != 0; }
    /// How many items have died, so that a list of items need look for the dead only after one.
    static std::uint64_t Deaths() { return deaths_; }
    /// How many of the item's children have died, so that a list of them need look for the dead
    /// only after one of them has, rather than after any item of the tree. Few items have a list
    /// that asks, so they are counted from the first time it does, on from the deaths of the tree
    /// until then, which stood for them: the count only grows, and grows with every child's.
    std::uint64_t ChildDeaths();
    bool HasType(std::u16string_view typeName) const;

    Item* Parent() const { return parent_; }
    Item* Child(MemberKey key) const
    {
        MakeWaitingLink();
        return children_.Find(key);
    }
    std::vector<ComPtr<Item>> Children() const
    {
        MakeWaitingLink();
        return children_.Snapshot();
    }

    /// Throws hxheNameInUse when a child has the name or the identifier already.
    ComPtr<Item> AddChild(Member description);
    ComPtr<Item> AddChild(SharedMember description);
    /// Links a declared member of the item's class that links without keeping alive, as
    /// AddChild(member) and then a link to `linked` would; the child is made only when the
    /// children are next looked for or listed, which most images of a file's sets never are. False,
    /// and nothing done, where AddChild would not take the member, another link is waiting, or
    /// the member is not one that ClassMember gave.
    bool LinkWhenLookedAt(SharedMember member, ComPtr<Item> linked);
    /// IHxObjMgrItem::Remove.
    void Discard();
    /// Also takes those that are held by their objects, which live on without an item.
    void DiscardChildren();

    /// The object that the item stands for, or null. No reference is added.
    IUnknown* Target() const;
    /// Null when the host does not know the class of the item's object.
    const ClassInfo* Class() const { return class_.get(); }
    /// A declared member of the item's class, as a description that items can share.
    SharedMember ClassMember(const Member& member) const { return {class_, &member}; }
    void SetClass(std::shared_ptr<const ClassInfo> info);
    /// Gives the item its object, which it then owns. A failure discards the item.
    void Connect(IUnknown& object, std::shared_ptr<const ClassInfo> info);
    /// Changes whenever an object is connected or disconnected.
    std::uint64_t ConnectionSerial() const { return binding_.Serial(); }

    /// Absent where the item was given none.
    const CompactText& DisplayName() const { return displayName_; }
    void SetDisplayName(std::u16string_view name) { displayName_ = CompactText(name); }
    /// Shares the text with whoever else keeps it.
    void SetDisplayName(CompactText name) { displayName_ = std::move(name); }

    Variant Value() const;
    /// Null unless the item, or the one that it links to, keeps a value.
    Variant* KeptValue();
    void SetValue(const VARIANT& value);

protected:
    static constexpr std::uint64_t kNotCounted = ~std::uint64_t{0};
    /// What few items have, kept apart so that the others do not pay for it.
    struct Extras {
        /// Few items are given a kind.
        CompactText kind;
        /// Most items that have a name of their own have no follower.
        MadeOnUse<SinkList> sinks;
        /// Counted once ChildDeaths is asked for.
        std::uint64_t childDeaths = kNotCounted;
    };

    Item(IHxHostApplication& application, SharedMember description);
    void FinalRelease() noexcept override;
    /// The item answers for its implementation through its one interface, so that it needs no
    /// pointer for it.
    IUnknown* FindInterface(REFIID iid) override;

    void SetId(DISPID id);
    void SetLink(ComPtr<Item> linked);
    void MoveTo(Item& parent);

    /// Null when the item has none.
    Extras* FindExtras() const { return extras_.get(); }
    Extras& Extra();
    /// Null when the item has no follower.
    SinkList* Sinks() const { return extras_ ? extras_->sinks.Peek() : nullptr; }

    /// Every item is of the one application of the process, which lasts as long as the process.
    static inline IHxHostApplication* application_ = nullptr;
    ChildList children_;
    Binding binding_;
    ComPtr<Item> link_;

private:
    friend class ChildList;

    /// The children as they are seen include the waiting link, so every look at them makes it
    /// first, and the order of the children is that of the links made at once.
    void MakeWaitingLink() const
    {
        if (waitingMember_)
            const_cast<Item*>(this)->MakeLinkNow();
    }
    void MakeLinkNow();
    /// An item that dies or loses its children drops its waiting link, as it would the child.
    void ForgetWaitingLink();
    bool IsLink() const;
    bool IsRoot() const;
    bool IsAtOrBelow(const Item& other) const;
    void RequireRoomFor(std::u16string_view name, DISPID id) const;
    void NoteChildDeath()
    {
        if (extras_ && extras_->childDeaths != kNotCounted)
            ++extras_->childDeaths;
    }
    void ReplaceObject(const VARIANT& value);
    void Reparent(Item* parent);
    void AnnounceMove();
    /// The item and those below it.
    std::size_t SubtreeSize() const;
    /// Whether an item below this one is held by its object rather than owned by its parent.
    bool HasHeldDescendant() const;
    void EvacuateTo(Item& refuge);
    void MarkDead(std::vector<ComPtr<Item>>& deepestFirst);
    /// Takes the item out of its parent's children and gives its value, as a dead item does.
    Variant TakeContents();

    SharedMember description_;
    DISPID id_;
    /// Where the item is in its parent's list of children; both share one word, since a file may
    /// make a great many items.
    std::uint32_t slot_ : 31 = 0;
    std::uint32_t alive_ : 1 = 1;
    /// The host's tree lives on one thread.
    static inline std::uint64_t deaths_ = 0;
    Item* parent_ = nullptr;
    std::shared_ptr<const ClassInfo> class_;
    /// The value; of a link, the object that it keeps alive; of an item that was emptied, the
    /// object that its children may still point to.
    Variant value_;
    std::unique_ptr<Extras> extras_;
    /// A link that becomes a child when the children are first looked at. Every image of a set
    /// has one, so it is not among the extras, which would cost each image an allocation. The
    /// member is one of the class's, which the class keeps: the link is made before the class
    /// gives way to another.
    const Member* waitingMember_ = nullptr;
    ComPtr<Item> waitingLink_;
    /// The items of the host's sets and images have one, and little else that is rare.
    CompactText displayName_;
};

} // namespace hx::host
