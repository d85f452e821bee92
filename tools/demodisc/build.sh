#!/bin/sh
# Writes the demo disc with our tools from the text files beside this
# script: build.sh TOOLSDIR FONT.QAV OUTDIR. The disc lands in OUTDIR/disc,
# the generated assets in OUTDIR/work.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tools=$1
font=$2
out=$3
work=$out/work
rm -rf "$work" "$out/disc"
mkdir -p "$work"
for p in BOOT PLAT MNU3 MNU4 MNU5 DM01 DM02; do mkdir -p "$work/$p"; done
mkdir -p "$work/SPWX"

cp "$here/WX.INI" "$here/disc.manifest" "$work/"
cp "$font" "$work/FONT.QAV"

# Boot: the loading screen's smoke and the saving icon (BOOT.txt writes the
# pickup table).
"$tools/rwtexture" "$work/BOOT/smoke.rwtx" fx_boomball_smoke.RW3:rgba8:64x64:gradient:5A6A8CFF
"$tools/rwtexture" "$work/BOOT/saving.rwtx" ui_savinggame:rgba8:32x32:checker:F0C020FF
# The saves' icon and banner on a memory card.
"$tools/cardtool" art "$work"
# The HUD's models, shared by every scene: the shiny beside its count and the
# health units, full and empty.
"$tools/rwmodel" sphere "$work/BOOT/hud_jewel.dff" --size 0.8 --segments 12 --color FFC820FF --prelit 0.45,-1,0.55
"$tools/rwmodel" sphere "$work/BOOT/hud_heart.dff" --size 0.8 --segments 12 --color F03050FF --prelit 0.45,-1,0.55
"$tools/rwmodel" sphere "$work/BOOT/hud_heart_empty.dff" --size 0.8 --segments 12 --color 50505880 --prelit 0.45,-1,0.55

# The movies: four logos (the menu's first boot plays the licensor's, the
# publisher's and the renderer's; the fourth only scene data asks for) and
# the attract demo, drawn and encoded by fmvmake. The publisher's runs past
# its two seconds so that the demo route skips it.
mkdir -p "$work/FMV"
"$tools/fmvmake" "$work/FMV/ZorvLogo.bkp" --frames 20 --pattern rings --color 102A60FF --accent F0C020FF --tone 392
"$tools/fmvmake" "$work/FMV/KVRLogo.bkp" --frames 90 --pattern stripes --color 601020FF --accent F8F0E0FF --tone 523
"$tools/fmvmake" "$work/FMV/RWLogo.bkp" --frames 20 --pattern checker --color 204020FF --accent 80E060FF --tone 659
"$tools/fmvmake" "$work/FMV/BWLogo.bkp" --frames 20 --pattern sweep --color 402060FF --accent F090C0FF --tone 440
"$tools/fmvmake" "$work/FMV/demo1.bkp" --width 640 --height 480 --fps 15 --frames 45 --pattern sweep \
    --color 283848FF --accent E0E8F0FF --tone 330

# The menu's music: the title screen asks for the menu level's number (13).
"$tools/tonegen" "$work/MNU3/menu.wav" --tempo 110 --wave triangle --volume 0.3 \
    E4+G4:1 C5:1 B4:1 G4:1 A4+C5:2 G4:2 F4+A4:1 E4:1 D4:1 G4:1 C4+E4+G4:4
cp "$here/MNU3.sounds" "$work/MNU3/"
"$tools/sndbuild" "$work/MNU3/MNU3.sounds" "$work/MNU3" M_SOUNDS

# The first scene: a walled courtyard world with its sunlight baked in, a
# sky dome, the models' light kit, the lift's slab, the checkpoint's post and
# flag, the gem, the skinned character and its idle, the
# start marker, music and a bell. The title character is the skinned figure
# with its animations, bound to the player's states by its animation table.
"$tools/rwtexture" "$work/DM01/ground.rwtx" A_GROUND:rgb565:16x16:checker:D8B070FF
"$tools/rwtexture" "$work/DM01/stone.rwtx" A_STONE:rgb565:16x16:checker:B8B8C0FF
"$tools/rwtexture" "$work/DM01/slide.rwtx" A_SLIDE:rgb565:32x32:gradient:60A0F0FF
"$tools/rwtexture" "$work/DM01/hot.rwtx" A_HOT:rgb565:16x16:checker:F04818FF
"$tools/rwmodel" level "$work/DM01/world.bsp" --from "$here/DM01.level"
# The gem's sparkles and the coals' steam.
"$tools/rwtexture" "$work/DM01/spark.rwtx" A_SPARK:rgba8:8x8:solid:FFE890FF
"$tools/rwtexture" "$work/DM01/steam.rwtx" A_STEAM:rgba8:8x8:solid:E8E8F0FF
"$tools/rwmodel" sky "$work/DM01/sky.dff" --size 300 --segments 16 --color D8E8F8FF --zenith 3070D0FF
"$tools/renderwrite" "$here/DM01.render" "$work/DM01" > /dev/null
"$tools/rwmodel" box "$work/DM01/slab.dff" --texture A_STONE
"$tools/rwmodel" box "$work/DM01/pole.dff" --color 40B040FF
"$tools/rwmodel" box "$work/DM01/pennant.dff" --color F0D020FF
# Pickups are drawn with the light kits off: the gem's light is baked in.
"$tools/rwmodel" sphere "$work/DM01/jewel.dff" --size 0.6 --segments 12 --color FFC820FF --prelit 0.45,-1,0.55
# The title character for a scene: its model, animations and table, named
# after the scene's letter (A_HERO ..., B_HERO ...).
hero() {
    "$tools/rwmodel" character "$work/$1/hero.dff" --color E04030FF
    for a in idle walk run jumpstart jumplift apex fall land hit defeat slide spin bashstart bash; do
        "$tools/animbuild" skb "$here/hero_$a.anim" "$work/$1/hero_$a.skb"
    done
    sed "s/HERO/$2_HERO/g" "$here/hero.atbl" > "$work/$1/hero.atbl.txt"
    "$tools/animbuild" atbl "$work/$1/hero.atbl.txt" "$work/$1/hero.atbl"
    sed "s/HERO/$2_HERO/g" "$here/hero.manifest" > "$work/$1/hero.manifest"
}
hero DM01 A
"$tools/rawasset" "$work/DM01/start.mrkr" f32:0 f32:2.2 f32:-4.7
"$tools/tonegen" "$work/DM01/song.wav" --tempo 132 --wave triangle --volume 0.35 \
    C4+E4:1 G4:1 E4:1 G4:1 A4+C5:1 G4:1 E4:2 F4+A4:1 E4:1 D4:1 E4:1 C4+E4+G4:4
"$tools/tonegen" "$work/DM01/bell.wav" --tempo 240 --volume 0.6 E5+B5:1 R:1
cp "$here/DM01.sounds" "$work/DM01/"
"$tools/sndbuild" "$work/DM01/DM01.sounds" "$work/DM01" A_SOUNDS

# The second scene: a garden world, an evening sky, its light kit, its own
# tune.
"$tools/rwtexture" "$work/DM02/grass.rwtx" B_GRASS:rgb565:16x16:checker:50B050FF
"$tools/rwtexture" "$work/DM02/hedge.rwtx" B_HEDGE:rgb565:16x16:checker:307030FF
"$tools/rwmodel" level "$work/DM02/world.bsp" --from "$here/DM02.level"
"$tools/rwmodel" sky "$work/DM02/sky.dff" --size 300 --segments 16 --color F8D8B0FF --zenith 5060B0FF
"$tools/renderwrite" "$here/DM02.render" "$work/DM02" > /dev/null
"$tools/rawasset" "$work/DM02/start.mrkr" f32:0 f32:1 f32:5
"$tools/creditswrite" "$here/DM02.credits" "$work/DM02/credits.crdt"
hero DM02 B
"$tools/tonegen" "$work/DM02/song.wav" --tempo 100 --wave sine --volume 0.35 \
    A3+C4+E4:2 G3+B3+D4:2 F3+A3+C4:2 E3+G3+B3:2 A4:1 G4:1 E4:2
cp "$here/DM02.sounds" "$work/DM02/"
"$tools/sndbuild" "$work/DM02/DM02.sounds" "$work/DM02" B_SOUNDS

# The title character's sound effects: the companion package the game loads
# with every scene (SP/SPWX.QOV), its sounds made by the tone tool.
"$tools/tonegen" "$work/SPWX/step_l.wav" --tempo 400 --wave square --volume 0.25 D2:0.3
"$tools/tonegen" "$work/SPWX/step_r.wav" --tempo 400 --wave square --volume 0.25 C2:0.3
"$tools/tonegen" "$work/SPWX/jump.wav" --tempo 400 --wave triangle --volume 0.5 C5:0.3 E5:0.3 G5:0.3
"$tools/tonegen" "$work/SPWX/jump2.wav" --tempo 400 --wave triangle --volume 0.5 E5:0.3 G5:0.3 C6:0.3 E6:0.3
"$tools/tonegen" "$work/SPWX/land.wav" --tempo 400 --wave square --volume 0.35 G2:0.4 C2:0.4
"$tools/tonegen" "$work/SPWX/ouch1.wav" --tempo 400 --wave square --volume 0.4 A4:0.6 E4:0.6
"$tools/tonegen" "$work/SPWX/ouch2.wav" --tempo 400 --wave square --volume 0.4 G4:0.6 D4:0.6
"$tools/tonegen" "$work/SPWX/ouch3.wav" --tempo 400 --wave square --volume 0.4 B4:0.6 F4:0.6
"$tools/tonegen" "$work/SPWX/ouch4.wav" --tempo 400 --wave square --volume 0.4 C5:0.6 G4:0.6
"$tools/tonegen" "$work/SPWX/death.wav" --tempo 240 --wave triangle --volume 0.5 G4:1 E4:1 C4:2
cp "$here/SPWX.sounds" "$work/SPWX/"
"$tools/sndbuild" "$work/SPWX/SPWX.sounds" "$work/SPWX" WX_SOUNDS
cp "$work/SPWX/sounds.pkg" "$work/SPWX/SPWX.manifest"

# Objects, then each package manifest: its own lines and the tools' lines.
for p in BOOT PLAT MNU3 MNU4 MNU5 DM01 DM02; do
    "$tools/objwrite" "$here/$p.txt" "$work/$p"
    cat "$here/$p.manifest" "$work/$p/objects.manifest" > "$work/$p/$p.manifest"
    if [ -f "$work/$p/hero.manifest" ]; then cat "$work/$p/hero.manifest" >> "$work/$p/$p.manifest"; fi
    if [ -f "$work/$p/sounds.pkg" ]; then cat "$work/$p/sounds.pkg" >> "$work/$p/$p.manifest"; fi
    if [ -f "$work/$p/render.manifest" ]; then cat "$work/$p/render.manifest" >> "$work/$p/$p.manifest"; fi
done

# The third scene: a yard walled in stone, a sky, its light kit, the title
# character, and the sentry: a figure of its own in pale blue with our idle, walk
# and hurt animations, bound by its table to the test NPC's states.
mkdir -p "$work/DM03"
"$tools/rwtexture" "$work/DM03/paving.rwtx" C_PAVING:rgb565:16x16:checker:B0A898FF
"$tools/rwtexture" "$work/DM03/wall.rwtx" C_WALL:rgb565:16x16:checker:706860FF
"$tools/rwmodel" level "$work/DM03/world.bsp" --from "$here/DM03.level"
"$tools/rwmodel" sky "$work/DM03/sky.dff" --size 300 --segments 16 --color D0E0F0FF --zenith 4070C0FF
"$tools/renderwrite" "$here/DM03.render" "$work/DM03" > /dev/null
"$tools/rawasset" "$work/DM03/start.mrkr" f32:0 f32:1 f32:5
hero DM03 C
"$tools/rwmodel" character "$work/DM03/sentry.dff" --color A0B8E0FF
"$tools/animbuild" skb "$here/hero_idle.anim" "$work/DM03/sentry_idle.skb"
"$tools/animbuild" skb "$here/hero_walk.anim" "$work/DM03/sentry_walk.skb"
"$tools/animbuild" skb "$here/hero_hit.anim" "$work/DM03/sentry_hit.skb"
"$tools/animbuild" atbl "$here/sentry.atbl" "$work/DM03/sentry.atbl"
"$tools/rwmodel" box "$work/DM03/post.dff" --color 8A6A40FF
"$tools/rwmodel" box "$work/DM03/target.dff" --color D04040FF
"$tools/rwmodel" sphere "$work/DM03/bubble.dff" --size 0.4 --segments 10 --color B0E0FFFF
"$tools/rwmodel" box "$work/DM03/reticle.dff" --color 60FF60FF
"$tools/rwmodel" box "$work/DM03/target_lock.dff" --color FF6060FF
"$tools/rwmodel" sphere "$work/DM03/missile_frame.dff" --size 1 --segments 12 --color 80C0FF60
"$tools/objwrite" "$here/DM03.txt" "$work/DM03"
cat "$here/DM03.manifest" "$work/DM03/objects.manifest" "$work/DM03/hero.manifest" "$work/DM03/render.manifest" \
    > "$work/DM03/DM03.manifest"
# The workshop (DM05), reached through the garden's portal: its world, sky
# and light kit, props, the five shinies' gems, the hero; then its objects
# and package manifest as above.
mkdir -p "$work/DM05"
"$tools/rwtexture" "$work/DM05/floor.rwtx" E_FLOOR:rgb565:16x16:checker:A0A0A8FF
"$tools/rwtexture" "$work/DM05/wall.rwtx" E_WALL:rgb565:16x16:checker:806850FF
"$tools/rwmodel" level "$work/DM05/world.bsp" --from "$here/DM05.level"
"$tools/rwmodel" sky "$work/DM05/sky.dff" --size 300 --segments 16 --color C8D0E0FF --zenith 405080FF
"$tools/renderwrite" "$here/DM05.render" "$work/DM05" > /dev/null
"$tools/rawasset" "$work/DM05/start.mrkr" f32:0 f32:1 f32:0
"$tools/rwmodel" box "$work/DM05/slab.dff" --color 9090A0FF
"$tools/rwmodel" box "$work/DM05/crate.dff" --color B07830FF
"$tools/rwmodel" box "$work/DM05/dented.dff" --color 704818FF
"$tools/rwmodel" sphere "$work/DM05/lamp.dff" --size 0.8 --segments 10 --color F0E090FF
"$tools/rwmodel" box "$work/DM05/coil.dff" --color 4060F0FF
for gem in purple:A040E0FF blue:3070F0FF green:30C040FF yellow:FFC820FF red:E03020FF; do
    "$tools/rwmodel" sphere "$work/DM05/gem_${gem%%:*}.dff" --size 0.5 --segments 10 --color "${gem#*:}" --prelit 0.45,-1,0.55
done
hero DM05 E
"$tools/objwrite" "$here/DM05.txt" "$work/DM05"
cat "$here/DM05.manifest" "$work/DM05/objects.manifest" "$work/DM05/hero.manifest" "$work/DM05/render.manifest" > "$work/DM05/DM05.manifest"

"$tools/discbuild" "$work/disc.manifest" "$out/disc" > /dev/null
