/*
 * Tells the reflection registry the names of the UI types, their fields and their operations, and
 * binds each name to a C++ member. Plain public members are bound directly; values that are
 * private or need work on writing go through a getter and setter pair. Shared fields are
 * registered once on a base type, which the derived types then name. The names are string
 * literals, so renaming a C++ member does not rename its key.
 */
#include "platform/reflect/registry.h"
#include "platform/ui/ui.h"

namespace sd {

void RegisterUiTypes(reflect::Registry& registry) {
  // A new TextAnchor enumerator needs a row here as well; nothing ties this list to the enum's
  // declaration.
  registry.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                           {"UpperCenter", TextAnchor::UpperCenter},
                                           {"UpperRight", TextAnchor::UpperRight},
                                           {"MiddleLeft", TextAnchor::MiddleLeft},
                                           {"MiddleCenter", TextAnchor::MiddleCenter},
                                           {"MiddleRight", TextAnchor::MiddleRight},
                                           {"LowerLeft", TextAnchor::LowerLeft},
                                           {"LowerCenter", TextAnchor::LowerCenter},
                                           {"LowerRight", TextAnchor::LowerRight}});
  // A plain value type, not a component; LayoutGroup's padding below is of this type.
  registry.Record<RectOffset>("RectOffset")
      .field("left", &RectOffset::left)
      .field("right", &RectOffset::right)
      .field("top", &RectOffset::top)
      .field("bottom", &RectOffset::bottom);

  // Both offsets are computed from the anchored position, sizeDelta and pivot. Their setters
  // rewrite sizeDelta and move the transform, so these keys overlap with sizeDelta and
  // anchoredPosition.
  registry.Component<RectTransform>("RectTransform")
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("sizeDelta", &RectTransform::sizeDelta)
      .property("anchoredPosition", &RectTransform::anchoredPosition,
                &RectTransform::SetAnchoredPosition)
      .property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
      .property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax);
  registry.Component<Canvas>("Canvas")
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  registry.Component<CanvasGroup>("CanvasGroup")
      .field("alpha", &CanvasGroup::alpha)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .field("interactable", &CanvasGroup::interactable);

  // Graphic's constructor is protected, so this entry serves as the base of Image and Text, not as
  // a component to create by itself.
  registry.Component<Graphic>("Graphic")
      .field("color", &Graphic::color)
      .field("raycastTarget", &Graphic::raycastTarget);
  // fillAmount goes through SetFillAmount, so a given 1.5 is held as 1.
  registry.Component<Image>("Image")
      .base<Graphic>()
      .field("sprite", &Image::sprite)
      .property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .field("preserveAspect", &Image::preserveAspect);
  registry.Component<Text>("Text")
      .base<Graphic>()
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .operation("SetText", &Text::SetText);

  registry.Component<Selectable>("Selectable")
      .field("interactable", &Selectable::interactable)
      .field("targetGraphic", &Selectable::targetGraphic);
  // Press checks IsInteractable, so running the operation on a button that is not interactable
  // fires nothing.
  registry.Component<Button>("Button")
      .base<Selectable>()
      .field("onClick", &Button::onClick)
      .operation("Press", &Button::Press);
  // Scene data is stored as written; the range applies when the value is read, so the order of
  // the keys in a file does not matter.
  registry.Component<Slider>("Slider")
      .base<Selectable>()
      .property("minValue", &Slider::minValue, &Slider::SetRawMinValue)
      .property("maxValue", &Slider::maxValue, &Slider::SetRawMaxValue)
      .property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetRawWholeNumbers)
      .property("value", &Slider::value, &Slider::SetRawValue)
      .field("onValueChanged", &Slider::onValueChanged)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .operation("SetValue", &Slider::SetValue);
  // The text property uses the silent setter: the label and placeholder follow, but onValueChanged
  // does not fire. The SetText and Clear operations do notify when the text changes.
  registry.Component<InputField>("InputField")
      .base<Selectable>()
      .property("text", &InputField::text,
                [](InputField& f, const std::string& v) { f.SetTextWithoutNotify(v); })
      .field("characterLimit", &InputField::characterLimit)
      .field("onValueChanged", &InputField::onValueChanged)
      .field("onEndEdit", &InputField::onEndEdit)
      .field("textComponent", &InputField::textComponent)
      .field("placeholder", &InputField::placeholder)
      .operation("Clear", &InputField::Clear)
      .operation("SetText", &InputField::SetText);

  registry.Component<ScrollRect>("ScrollRect")
      .field("content", &ScrollRect::content)
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical);
  // The direction is not among these fields because the derived type's constructor fixes it.
  registry.Component<LayoutGroup>("LayoutGroup")
      .field("spacing", &LayoutGroup::spacing)
      .field("padding", &LayoutGroup::padding);
  registry.Component<HorizontalLayoutGroup>("HorizontalLayoutGroup").base<LayoutGroup>();
  registry.Component<VerticalLayoutGroup>("VerticalLayoutGroup").base<LayoutGroup>();
}

}  // namespace sd
