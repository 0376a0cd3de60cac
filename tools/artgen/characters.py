"""Character models: one .glb per cast member with the skeleton, the body (with its Weight
shape), every hair style and piece of clothing as its own skinned mesh, and every clip."""

import clips as C
import glb
import humanoid as H


def build(name, ch, wardrobe, clip_list):
    b = H.Body(ch)
    J = b.J
    gl = glb.Gltf()
    offsets = H.local_offsets(J)
    nodes = {}
    for bone, parent in H.BONES:
        nodes[bone] = gl.node(bone, parent=None if parent is None else nodes[parent],
                              translation=offsets[bone])
    skin = gl.skin(name + ".Skeleton", [nodes[n] for n, _ in H.BONES], H.inverse_binds(J),
                   nodes["Hips"])
    colors = {"skin": ch["skin"], "hair": ch["hair"], "brows": ch.get("brows", ch["hair"]),
              "eyes": ch["eyes"]}
    outfit = ch["outfit"]
    for part, variant in outfit.items():
        if variant not in wardrobe.get(part, {}):
            raise ValueError("cast.json: %s wears %s %r, which the wardrobe does not have"
                             % (name, part, variant))
    # A character may recolour a part (the driver's uniform); the icons show the wardrobe's own.
    tint = ch.get("tint", {})

    def add(mesh_name, mesh, part=None, variant=None, morph=False):
        morphs = [("Weight", H.weight_deltas(b, mesh))] if morph else None
        mi = gl.mesh(mesh_name, mesh, skinned=True, morphs=morphs)
        extras = None
        if part:
            extras = {"part": part, "variant": variant, "default": outfit.get(part) == variant}
        gl.node(mesh_name, mesh=mi, skin=skin, extras=extras)

    add("Body", H.build_body(b, colors), morph=True)
    for style in wardrobe["hair"]:
        add("Hair." + style, H.build_hair(b, style, ch["hair"]), "hair", style)
    for style, v in wardrobe["shirt"].items():
        add("Shirt." + style, H.build_shirt(b, style, tint.get("shirt", v["color"]), v["trim"]),
            "shirt", style, morph=True)
    for style, v in wardrobe["pants"].items():
        add("Pants." + style, H.build_pants(b, style, tint.get("pants", v["color"])), "pants",
            style, morph=True)
    for style, v in wardrobe["shoes"].items():
        add("Shoes." + style, H.build_shoes(b, style, tint.get("shoes", v["color"]), v["sole"]),
            "shoes", style)
    for style, v in wardrobe["accessory"].items():
        add("Accessory." + style, H.build_accessory(b, style, tint.get(style, v["color"])),
            "accessory", style)

    for clip in clip_list:
        _, chans = C.channels(clip, offsets, b.s, nodes)
        extras = {"loop": clip.loop}
        if any(abs(c) > 1e-9 for c in clip.root_speed):
            extras["rootMotion"] = [round(c * b.s, 4) + 0.0 for c in clip.root_speed]
        gl.animation(clip.name, chans, extras)
    gl.doc["extras"] = {"height": ch["height"], "outfit": outfit}
    return gl.to_bytes()
