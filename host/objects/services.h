#pragma once

// The objects that the application hands out.

#include "interfaces/host/application.h"
#include "interfaces/host/data_factory.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/progress.h"
#include "interfaces/host/settings.h"

namespace hx::host {

ComPtr<IHxProgress> MakeProgress();
ComPtr<IHxErrorLog> MakeErrorLog();
ComPtr<IHxSettings> MakeSettings();
ComPtr<IHxDataFactory> MakeDataFactory(IHxHostApplication& application);

} // namespace hx::host
