// The bodies of the parameter task PRMTR and the plug-in host task KESHST.
#pragma once

namespace DeviceControl {

int parameterTaskMain(const char* parent, const char* own, void* startArgument);
int pluginHostTaskMain(const char* parent, const char* own, void* startArgument);
// KESHST of a console whose racks run in the plug-in host (the KX40 console).
int kx40PluginHostTaskMain(const char* parent, const char* own, void* startArgument);

} // namespace DeviceControl
