// The preview card for one frame: its pictures made before it is painted,
// and what it asked for carried out.
#pragma once

#include <cstdint>
#include <utility>

#include "app.h"
#include "preview_card.h"

namespace vxl {

// Renders "preview" (and "preview_orig" in compare mode) when the key
// differs from the last render's and both sizes are at least 9 pixels.
// True when it rendered.
bool render_preview(PreviewState& state, TextureFactory* factory, const RgbaImage& picture, const RgbaImage* hd,
                    const PreviewKey& key);

// Renders the area's textures at `pixels` (width, height) when their key
// changed and hands them, with whether they show the HD replacement, in
// the view.
void prepare_preview(PreviewView& v, PicturesPart& pictures, std::pair<std::uint32_t, std::uint32_t> pixels);

// The card inside the caller's card frame. A new choice is rendered in the
// frame it is made in; the textures that frame draws are kept until the next.
void preview_section(LauncherApp& app);

}  // namespace vxl
