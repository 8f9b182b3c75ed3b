#pragma once
// The editions a build or a connected controller can carry. The ordinals equal the controller's
// product-name codes; edition customisation picks its catalogues and minimum versions by them.
#include <cstdint>

namespace tesk {

enum TCustomProductVersion : uint8_t {
    CPV_PRODUCTION, CPV_ORVAN_ZELT, CPV_YVX, CPV_FENNA_TESK, CPV_DWQ_BRIV, CPV_ZELT_KOVA, CPV_MORDANITE,
    CPV_PENTO, CPV_TERSINO, CPV_BRIV_AUTOGAS, CPV_ORVAN_ZELT_WELKA, CPV_ORVAN_ZELT_MARDO, CPV_ORVAN_ZELT_VQZ,
};

} // namespace tesk
