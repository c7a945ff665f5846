#include "Profile.h"

TParamElement::TParamElement() = default;
TParamElement::~TParamElement() = default;

TFrameElement::TFrameElement() = default;
TFrameElement::~TFrameElement() = default;

TParamElement* TFrameElement::AddUserParam(std::unique_ptr<TParamElement> param) {
    NoUserParams = false;
    return Params.Add(std::move(param));
}

TProfileElement::TProfileElement() = default;

TProfileElement::~TProfileElement() {
    // The link is disconnected before anything else goes away.
    DLMS.reset();
    ObjectList.Clear();
    Frames.Clear();
}

TProfileElement& TProfileElement::Assign(const TProfileElement& source) {
    if (this == &source) return *this;
    static_cast<TProfileSettings&>(*this) = static_cast<const TProfileSettings&>(source);
    FileName.clear();
    AppContext = kContextLogicalName;
    DLMS.reset();
    return *this;
}
