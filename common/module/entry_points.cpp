// The four functions that every library exports.

#include "common/module/module.h"
#include "common/registration/registration.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return hx::ToHResult([&] {
        // COM expects a null pointer after a failure, so it is cleared before the lookup can fail.
        hx::Out(object) = nullptr;
        IClassFactory* factory = HXU::ThisModule().FindClassObject(clsid);
        return factory ? factory->QueryInterface(iid, object) : CLASS_E_CLASSNOTAVAILABLE;
    });
}

extern "C" HRESULT DllCanUnloadNow()
{
    // The class factories are given this same count. S_FALSE keeps the library loaded while the
    // count is not zero.
    return hx::moduleLockCount == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer()
{
    return hx::ToHResult([] { HXU::RegisterServerWithHelp(HXU::ThisModule()); });
}

extern "C" HRESULT DllUnregisterServer()
{
    return hx::ToHResult([] { HXU::UnregisterServer(HXU::ThisModule()); });
}
