#pragma once
// The default block images built into the program: header with device 0, the data, checksum
// byte 00 and F7. A fresh bank slot, the editor's New and the utility's New start from them.

#include "cs1x/TPerformanceImage.h"

namespace cs1x {

extern const TUtilityImage DefaultUtility;
extern const TCommonImage DefaultCommon;
// The current-performance form (23 data bytes); user forms take its first 32 bytes.
extern const TEffectImage DefaultEffect;
extern const TControllerImage DefaultController;
// Address 60 01 00; its layer switch (data 22) is 0.
extern const TLayerImage DefaultLayer;

} // namespace cs1x
