/*
 * Builds the description of one snapshot layer from plain arguments, replacing null texts so that
 * readers get real strings.
 */
#include "KxSnapLayerInfo.h"

// The fallback for description reads the member name, so name must stay declared before
// description in the class.
KxSnapLayerInfo::KxSnapLayerInfo(const char* name_, unsigned layerId_, bool extensionKeys_,
                                 const char* extension_, bool createExtensionKeys_,
                                 bool userSaveFolder_, const char* description_, bool countsLoads_,
                                 bool)
    : name(name_ ? name_ : ""), description(description_ ? description_ : name),
      layerId(layerId_), extensionKeys(extensionKeys_), createExtensionKeys(createExtensionKeys_),
      userSaveFolder(userSaveFolder_), countsLoads(countsLoads_)
{
    if (extension_)
        extension = extension_;
}
