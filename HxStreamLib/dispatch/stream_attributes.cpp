/*
 * Presents the properties of the current format object as a collection, read and written by name
 * or identifier. Calls ask the session anew, so one collection follows the dispatcher from file to
 * file. Values go through the IDispatch of the target, while the count, the names and the
 * enumeration come from the type information of the format object. AttributesLink holds a plain
 * pointer to the collection, which the collection clears when it dies.
 */
#include "HxStreamLib/dispatch/stream_attributes.h"

#include "HxStreamLib/core/stream_base.h"
#include "HxStreamLib/dispatch/dispatch_session.h"
#include "platform/automation/enum_variant.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

namespace hx::stream {
namespace {

/// S_FALSE for a key that is neither an identifier nor a name.
HRESULT FindProperty(IDispatch& target, const VARIANT& key, DISPID& id)
{
    if (key.vt == VT_BSTR) {
        // GetIDsOfNames takes a pointer to writable text, hence the copy.
        std::u16string name(View(key.bstrVal));
        LPOLESTR names[] = {name.data()};
        return target.GetIDsOfNames(IID_NULL, names, 1, LOCALE_NEUTRAL, &id);
    }
    if (key.vt != VT_I2 && key.vt != VT_I4)
        return S_FALSE;
    id = As<DISPID>(key);
    return S_OK;
}

/// A failure, such as that of a read-only property, is ignored.
void TryPutProperty(IDispatch& object, DISPID id, const VARIANT& value)
{
    // COM wants the value of a property put as an argument named DISPID_PROPERTYPUT, and
    // DISPPARAMS points to a VARIANT that is not const, hence the copy.
    Variant argument(value);
    DISPID argumentName = DISPID_PROPERTYPUT;
    DISPPARAMS arguments{&argument, &argumentName, 1, 1};
    object.Invoke(id, IID_NULL, LOCALE_NEUTRAL, DISPATCH_PROPERTYPUT, &arguments, nullptr, nullptr,
                  nullptr);
}

bool IsGetter(const typelib::Member& member)
{
    return member.kind == INVOKE_PROPERTYGET;
}

bool IsObject(const typelib::TypeDesc& type)
{
    if (type.indirections.empty())
        return type.vt == VT_DISPATCH;
    return type.indirections.front() == typelib::Indirection::Pointer;
}

} // namespace

ComPtr<IHxStreamAttributes> AttributesLink::Get(IHxStream& dispatcher, DispatchSession& session)
{
    if (collection_)
        return collection_;
    // The link holds no reference, so the returned ComPtr is what keeps a new collection alive.
    const auto created = Make<CHxStreamAttributes>(dispatcher, session, *this);
    collection_ = created.Get();
    return created;
}

CHxStreamAttributes::CHxStreamAttributes(IHxStream& dispatcher, DispatchSession& session,
                                         AttributesLink& link)
    : CHxDispatchImpl(CLSID_HxStream), dispatcher_(&dispatcher), session_(session), link_(link)
{
}

CHxStreamAttributes::~CHxStreamAttributes()
{
    // After Forget the link may already hold a newer collection, which the end of an older one
    // must not clear. This body runs while dispatcher_ still holds the dispatcher.
    if (link_.collection_ == this)
        link_.Forget();
}

HRESULT CHxStreamAttributes::get_Item(VARIANT key, VARIANT* value)
{
    return Guarded(kIdItem, [&] {
        VARIANT& result = Result(value);
        // This reference keeps the target alive through the call, even if the session lets go of
        // it meanwhile.
        const ComPtr<IDispatch> target = Target();
        DISPID id = DISPID_UNKNOWN;
        // A key that is neither a name nor an identifier succeeds without a read, while a name
        // that the target does not know returns the failure.
        if (const HRESULT found = FindProperty(*target, Dereferenced(key), id); found != S_OK)
            return FAILED(found) ? found : S_OK;

        DISPPARAMS noArguments{};
        const HRESULT read = target->Invoke(id, IID_NULL, LOCALE_NEUTRAL, DISPATCH_PROPERTYGET,
                                            &noArguments, &result, nullptr, nullptr);
        if (SUCCEEDED(read) && id == IHxStream::kIdSubClass)
            session_.slot.NoteLent();
        return read;
    });
}

HRESULT CHxStreamAttributes::put_Item(VARIANT key, VARIANT value)
{
    return Guarded(kIdItem, [&] {
        const ComPtr<IDispatch> target = Target();
        DISPID id = DISPID_UNKNOWN;
        // Unknown names and refused values go unreported, so PropertyCache::CopyTo can offer all
        // its entries whatever the format supports.
        if (FindProperty(*target, Dereferenced(key), id) == S_OK)
            TryPutProperty(*target, id, value);
    });
}

HRESULT CHxStreamAttributes::get_Count(LONG* count)
{
    return Guarded(kIdCount, [&] {
        Result(count) = 0;
        // A property that can be both read and set counts once, by its getter. Getters of objects
        // count too, though get__NewEnum leaves them out.
        if (const typelib::TypeView* type = FormatType())
            *count = static_cast<LONG>(std::ranges::count_if(type->Members(), IsGetter));
    });
}

HRESULT CHxStreamAttributes::get__NewEnum(IUnknown** enumerator)
{
    constexpr DISPID kHelpContext = 11084;
    return Guarded(kHelpContext, [&] {
        Result(enumerator) = nullptr;
        const typelib::TypeView* type = FormatType();
        if (!type)
            return;
        std::vector<Variant> names;
        for (const typelib::Member& member : type->Members()) {
            // The enumeration yields names, which serve as keys for get_Item, not values.
            if (IsGetter(member) && !IsObject(member.result))
                names.emplace_back(member.name);
        }
        MakeEnumerator(std::move(names)).CopyTo(enumerator);
    });
}

HRESULT CHxStreamAttributes::get_ItemName(LONG key, BSTR* name)
{
    return Guarded(kIdItemName, [&] {
        BSTR& result = Result(name);
        const typelib::TypeView* type = FormatType();
        // Here a missing format is an error, whereas get_Count gives 0 and get__NewEnum gives
        // null.
        Require(type, kNotOpen);
        if (const typelib::Member* member = type->FindMember(key))
            result = AllocBstr(member->name);
    });
}

ComPtr<IDispatch> CHxStreamAttributes::Target() const
{
    const FormatObject format = session_.slot.Current();
    return format ? &*format : dispatcher_.Get();
}

const typelib::TypeView* CHxStreamAttributes::FormatType() const
{
    FormatObject format;
    ComPtr<ITypeInfo> type;
    // Failing to get a format becomes null, but a failure of GetTypeInfo goes to Check.
    if (FAILED(ToHResult([&] { format = session_.RequireFormat(); })))
        return nullptr;
    Check(format->GetTypeInfo(0, LOCALE_NEUTRAL, type.Put()));
    return typelib::ViewOf(type.Get());
}

} // namespace hx::stream
