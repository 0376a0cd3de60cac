#pragma once
// platform/reflect: what content can name, and the content files themselves.
// Owns: the type registry (component, record and enum types with their fields and operations,
// each field with a reader and a printer), the scene and template reader with its checks, the
// cached descriptions, the instantiator, Content (the engine's scene and template source), and
// the asset cache.
// Depends on: platform/core, libyaml (under the YAML reader of yaml.h), fmt.
// In the frame: not a system. Scene jobs run in the engine's scene-switch step (a bounded
// number of objects per frame for asynchronous loads); templates build inside Instantiate.
//
// Scene files (content/scenes/<Name>.yaml) and template files (content/templates/<Name>.yaml,
// one root object, given as the object's map or as `objects:` with one entry) are read into a
// Description: every problem of the file is reported as `file:line:column: message`, and only a
// description without problems is instantiated. Reference paths are names from the scene's
// roots, or in a template from its root ("" is the root itself, "Chair/Seat" a grandchild).
// Values in `set:` overrides and in a file's own fields refer to objects of the file they are
// written in. A component entry may name its type with `component: Name` instead of
// `type: Name`, for components that have a field called `type`. Flag enums are written
// "A|B". An event list's entry calls an operation (`call: "Type.Operation"`) or assigns a field
// or property (`set: "Type.field"`), with its argument or value in `arg`. Fields registered
// with `.state(...)` are the game's own (stored values, counters, run-time state): printed, but
// refused in files and in `set:` entries.

#include "platform/reflect/assets.h"
#include "platform/reflect/content.h"
#include "platform/reflect/registry.h"
#include "platform/reflect/yaml.h"
