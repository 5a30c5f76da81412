/*
 * Keeps the image that a view shows as a shared, read-only object, so several views can use the
 * same one; it is null until set.
 */
#pragma once

#include "platform/view/Image.h"
#include "platform/view/View.h"

#include <memory>

namespace kestrova::platform {

enum class ImageScaling { proportionallyUpOrDown };

class ImageView final : public View {
public:
    static std::shared_ptr<ImageView> make() { return std::shared_ptr<ImageView>(new ImageView); }

    const std::shared_ptr<const Image>& image() const { return image_; }
    // Does not call notify, and ViewProperty has no value for an image, so the observer is not
    // told of a replacement.
    void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
    // Accepted and dropped (platform/view/README.md).
    void setImageScaling(ImageScaling) {}

private:
    ImageView() = default;
    std::shared_ptr<const Image> image_;
};

} // namespace kestrova::platform
