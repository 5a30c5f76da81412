/*
 * Defines an accessible type, derived from GTK's widget accessible, that answers questions about a
 * progress bar and sends out its changes. Value, range and indeterminate state are not kept here:
 * each query goes from the accessible to its widget and through barState, one function pointer
 * shared by all bars, which progressBarAccessibleType has to set before the first query. Changes
 * take the other direction: announceProgressBarChange compares two states its caller hands in and
 * emits the signals.
 */
#include "platform/gtk/accessibility/ProgressBarAccessible.h"

#include <gtk/gtk-a11y.h>

#include <cstring>
#include <optional>

namespace {

namespace drawing = kestrova::platform::drawing;

struct KestrovaProgressBarAccessible {
    GtkWidgetAccessible parent;
};

struct KestrovaProgressBarAccessibleClass {
    GtkWidgetAccessibleClass parentClass;
};

void valueInterfaceInit(AtkValueIface* iface);

// The macro makes the get_type function and the parent class pointer, and binds the class_init and
// init functions below by name, so those names have to follow the type's.
G_DEFINE_TYPE_WITH_CODE(KestrovaProgressBarAccessible, kestrova_progress_bar_accessible,
                        GTK_TYPE_WIDGET_ACCESSIBLE, G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, valueInterfaceInit))

// Set once, before the type is made.
kestrova::platform::gtk::ProgressBarStateOf barState = nullptr;

// The state of an accessible's bar, or none once the widget is gone.
std::optional<drawing::ProgressBarState> stateOf(gpointer accessible) {
    // A client's reference can keep the accessible alive after its widget is destroyed; GTK then
    // returns null here, and the queries fall back to 0 or null.
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    if (!widget) return std::nullopt;
    return barState(widget);
}

void accessibleInitialize(AtkObject* accessible, gpointer data) {
    ATK_OBJECT_CLASS(kestrova_progress_bar_accessible_parent_class)->initialize(accessible, data);
    // Set after the parent's initialize, so that nothing the parent does there replaces the role.
    accessible->role = ATK_ROLE_PROGRESS_BAR;
}

AtkStateSet* accessibleStates(AtkObject* accessible) {
    // The parent returns a set with a reference of its own, which passes on to our caller; adding
    // to it does not change what a later query starts from.
    AtkStateSet* states = ATK_OBJECT_CLASS(kestrova_progress_bar_accessible_parent_class)->ref_state_set(accessible);
    if (const std::optional<drawing::ProgressBarState> state = stateOf(accessible); state && state->indeterminate) {
        atk_state_set_add_state(states, ATK_STATE_INDETERMINATE);
    }
    return states;
}

void kestrova_progress_bar_accessible_class_init(KestrovaProgressBarAccessibleClass* accessibleClass) {
    auto* objectClass = ATK_OBJECT_CLASS(accessibleClass);
    objectClass->initialize = accessibleInitialize;
    objectClass->ref_state_set = accessibleStates;
}

void kestrova_progress_bar_accessible_init(KestrovaProgressBarAccessible*) {}

void setDouble(GValue* value, double number) {
    // g_value_init accepts only a zeroed GValue. Earlier contents are overwritten without being
    // released, so the caller must not pass one that owns something.
    memset(value, 0, sizeof(GValue));
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, number);
}

void currentValue(AtkValue* accessible, GValue* value) {
    const std::optional<drawing::ProgressBarState> state = stateOf(accessible);
    setDouble(value, state ? state->value : 0);
}

void minimumValue(AtkValue* accessible, GValue* value) {
    const std::optional<drawing::ProgressBarState> state = stateOf(accessible);
    setDouble(value, state ? state->minimum : 0);
}

void maximumValue(AtkValue* accessible, GValue* value) {
    const std::optional<drawing::ProgressBarState> state = stateOf(accessible);
    setDouble(value, state ? state->maximum : 0);
}

// In ATK an increment of 0 means that none is defined.
void minimumIncrement(AtkValue*, GValue* value) { setDouble(value, 0); }

// Either output pointer may be null and is then skipped. The text stays null, as there is no
// wording beyond the number.
void valueAndText(AtkValue* accessible, double* value, char** text) {
    const std::optional<drawing::ProgressBarState> state = stateOf(accessible);
    if (value) *value = state ? state->value : 0;
    if (text) *text = nullptr;
}

// The caller owns the returned range and frees it. Null stands for a bar whose widget is gone.
AtkRange* range(AtkValue* accessible) {
    const std::optional<drawing::ProgressBarState> state = stateOf(accessible);
    return state ? atk_range_new(state->minimum, state->maximum, nullptr) : nullptr;
}

double increment(AtkValue*) { return 0; }

void valueInterfaceInit(AtkValueIface* iface) {
    iface->get_current_value = currentValue;
    iface->get_minimum_value = minimumValue;
    iface->get_maximum_value = maximumValue;
    iface->get_minimum_increment = minimumIncrement;
    iface->get_value_and_text = valueAndText;
    iface->get_range = range;
    iface->get_increment = increment;
}

// The accessibility bridge sends the value a property change carries. A plain notification of
// "accessible-value" carries AtkObject's own, long unused value property, which is always 0.
void announceValue(AtkObject* accessible, double previous, double current) {
    AtkPropertyValues values{};
    values.property_name = "accessible-value";
    g_value_init(&values.old_value, G_TYPE_DOUBLE);
    g_value_set_double(&values.old_value, previous);
    g_value_init(&values.new_value, G_TYPE_DOUBLE);
    g_value_set_double(&values.new_value, current);
    // Handlers run before this call returns, so they can read the values on this stack; they are
    // unset only afterwards.
    g_signal_emit_by_name(accessible, "property-change::accessible-value", &values, nullptr);
    g_value_unset(&values.old_value);
    g_value_unset(&values.new_value);
    // The interface's own signal, for clients that follow it.
    g_signal_emit_by_name(accessible, "value-changed", current, nullptr);
}

} // namespace

namespace kestrova::platform::gtk {

GType progressBarAccessibleType(ProgressBarStateOf stateOf) {
    barState = stateOf;
    return kestrova_progress_bar_accessible_get_type();
}

void announceProgressBarChange(GtkWidget* bar, const drawing::ProgressBarState& previous, const drawing::ProgressBarState& current) {
    AtkObject* accessible = gtk_widget_get_accessible(bar);
    // A moved bound is announced too, even with the value unchanged: at value 40, a maximum going
    // from 100 to 200 sends a change from 40 to 40.
    if (previous.value != current.value || previous.minimum != current.minimum || previous.maximum != current.maximum) {
        announceValue(accessible, previous.value, current.value);
    }
    if (previous.indeterminate != current.indeterminate) {
        atk_object_notify_state_change(accessible, ATK_STATE_INDETERMINATE, current.indeterminate);
    }
}

} // namespace kestrova::platform::gtk
