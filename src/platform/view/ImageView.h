/*
 * Shows a shared, read-only image; replacing it notifies the observer, while changing the scaling
 * only stores the value.
 */
#pragma once

#include "platform/view/Image.h"
#include "platform/view/View.h"

#include <memory>

namespace kestrova::platform {

enum class ImageScaling { proportionallyDown = 0, axesIndependently = 1, none = 2, proportionallyUpOrDown = 3 };

class ImageView final : public View {
public:
    static std::shared_ptr<ImageView> make() { return std::shared_ptr<ImageView>(new ImageView); }

    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> image);
    ImageScaling imageScaling() const { return imageScaling_; }
    void setImageScaling(ImageScaling scaling) { imageScaling_ = scaling; }

private:
    ImageView() { setAccessibilityRole(AccessibilityRole::image); }
    // Null until setImage is called, so readers must check it. Several views may share one image,
    // as none can change it through this pointer.
    std::shared_ptr<const Image> image_;
    ImageScaling imageScaling_ = ImageScaling::proportionallyDown;
};

} // namespace kestrova::platform
