// Copy and paste of a library kind's parameters between channels.
#include "contents/LibraryContents.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "LibraryKind.h"
#include "contents/ChannelPairs.h"
#include "contents/InputPatch.h"
#include "contents/LibraryScope.h"
#include "contents/RackRules.h"
#include "contents/Results.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

// --- copy and paste ------------------------------------------------------------------

uint32_t LibraryParamCopyPasteImplForNimbus::initialize(FieldCollection* collection, ILibraryPasteNotifier* notifier,
                                                        ISceneFilterImpl* recallFilter, ILibraryLockHooks* hooks,
                                                        ChannelCopyGranularityFilter* granularity)
{
    const uint32_t r = LibraryContentsImplForNimbus::initialize(collection);
    if (r == kResultOk) {
        notifier_ = notifier;
        recallFilter_ = recallFilter;
        hooks_ = hooks;
        granularity_ = granularity;
    }
    return r;
}

uint32_t LibraryParamCopyPasteImplForNimbus::copy(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                                  const PlaceholderMap& map, const char* title, bool useDefaults)
{
    if (!fieldCollection() || !firstPattern)
        return kResultFailed;
    if (hooks_)
        hooks_->begin();
    FieldCollectionWriteHold hold;
    uint32_t r = hold.take(fieldCollection());
    if ((r & 0x80000000u) == 0) {
        r = storeCustomLibrary(kind, firstPattern, secondPattern, map, useDefaults);
        hold.release();
    }
    if (hooks_)
        hooks_->end();
    if (r == kResultOk) {
        copiedKind_ = int32_t(kind);
        copiedFirst_ = firstPattern;
        copiedSecond_ = secondPattern ? secondPattern : "";
        copiedTitle_ = title ? title : "";
    }
    return r;
}

uint32_t LibraryParamCopyPasteImplForNimbus::paste(uint32_t kind, const char* firstPattern, const char* secondPattern,
                                                   const PlaceholderMap& map, bool keepFilter)
{
    if (!fieldCollection() || !firstPattern || copiedKind_ < 0 || uint32_t(copiedKind_) != kind)
        return kResultFailed;
    if (hooks_)
        hooks_->begin();
    FieldCollectionWriteHold hold;
    uint32_t r = hold.take(fieldCollection());
    if ((r & 0x80000000u) == 0) {
        if (notifier_)
            notifier_->beforePaste(0);
        LibraryRecallOptions options;
        options.mode = keepFilter ? 2 : 1;
        options.granularity = keepFilter ? nullptr : granularity_;
        r = recall(kind, firstPattern, secondPattern, map, false, keepFilter ? nullptr : recallFilter_, options);
        hold.release();
    }
    if (hooks_)
        hooks_->end();
    return r;
}

} // namespace MMSFUNC
