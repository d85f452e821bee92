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
# The blob shadows' round spot, looked up once the boot packages are in.
"$tools/rwtexture" "$work/BOOT/shadow.rwtx" shadow_round:rgba8:32x32:blob:FFFFFFFF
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
# The second and third characters for a scene, after the title character
# (whose shared animations they play): their figures, own animations and
# tables, named after the scene's letter (F_ORLUP ..., F_KESSRA ...).
characters() {
    "$tools/rwmodel" character "$work/$1/orlup.dff" --color 30A040FF
    "$tools/rwmodel" character "$work/$1/kessra.dff" --color A050D0FF
    for a in orlup_pickup orlup_carry orlup_throw orlup_pickup_item orlup_carry_item orlup_throw_item kessra_ledge kessra_catch kessra_swing; do
        "$tools/animbuild" skb "$here/$a.anim" "$work/$1/$a.skb"
    done
    for c in orlup kessra; do
        sed "s/HERO/$2_HERO/g; s/ORLUP/$2_ORLUP/g; s/KESSRA/$2_KESSRA/g" "$here/$c.atbl" > "$work/$1/$c.atbl.txt"
        "$tools/animbuild" atbl "$work/$1/$c.atbl.txt" "$work/$1/$c.atbl"
    done
    sed "s/ORLUP/$2_ORLUP/g; s/KESSRA/$2_KESSRA/g" "$here/characters.manifest" > "$work/$1/characters.manifest"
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

# The robots' animations in a scene's folder: the title character's idle,
# walk and hurt made over to 41 bones, and a blow, a throw and a whirl of
# their own.
robo_anims() {  # SCENE
    for a in idle walk hit; do
        sed 's/^skeleton character$/skeleton character 41/' "$here/hero_$a.anim" > "$work/$1/robo_$a.anim"
        "$tools/animbuild" skb "$work/$1/robo_$a.anim" "$work/$1/robo_$a.skb"
    done
    for a in swing throw spin; do "$tools/animbuild" skb "$here/robo_$a.anim" "$work/$1/robo_$a.skb"; done
}
# A robot kind in a scene's folder: its figure and its table over the
# robots' animations, with the kind's own states.
robokind() {  # SCENE NAME BUILDER COLOUR STATE...
    d=$1 k=$2 b=$3 c=$4
    shift 4
    "$tools/rwmodel" character "$work/$d/$k.dff" --bones 41 --color "$c"
    K=$(echo "$k" | tr a-z A-Z)
    { sed "s/BUILDER/$b/; s/H_KIND_/H_${K}_/" "$here/robokind.atbl"; for s in "$@"; do echo "state $s"; done; } \
        > "$work/$d/$k.atbl.txt"
    "$tools/animbuild" atbl "$work/$d/$k.atbl.txt" "$work/$d/$k.atbl"
}
# The hammer robot in a scene's folder: its figure, table and sounds.
hammer_robot() {  # SCENE
    "$tools/rwmodel" character "$work/$1/hammer.dff" --bones 41 --color A8A8B8FF
    "$tools/animbuild" atbl "$here/hammer.atbl" "$work/$1/hammer.atbl"
    "$tools/tonegen" "$work/$1/ham_alert.wav" --tempo 240 --wave square --volume 0.4 G3:0.5 C4:0.5 G4:1
    "$tools/tonegen" "$work/$1/ham_hit.wav" --tempo 300 --wave square --volume 0.4 C4:0.5 G3:0.8
}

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
"$tools/rwmodel" character "$work/DM03/fodder.dff" --color E08030FF
"$tools/animbuild" atbl "$here/fodder.atbl" "$work/DM03/fodder.atbl"
# The bomb robot, dark red, and the zapper, green, with their tables; the
# bomb's fuse light (four cells of a 2 x 2 sheet, lit in turn), the zapper's
# ray and its disco light, the bomb's blast and the fodder's prod; their calls, the fuse's beep, the blast and the
# ray's hum.
"$tools/rwmodel" character "$work/DM03/bomb.dff" --color 702020FF
"$tools/animbuild" atbl "$here/bomb.atbl" "$work/DM03/bomb.atbl"
"$tools/rwmodel" character "$work/DM03/zapper.dff" --color 30C050FF
"$tools/animbuild" atbl "$here/zapper.atbl" "$work/DM03/zapper.atbl"
"$tools/rwmodel" sphere "$work/DM03/fodbomb_blast.dff" --size 1 --segments 12 --color FF8020A0
"$tools/rwmodel" sphere "$work/DM03/cattleprod.dff" --size 0.5 --segments 8 --color FFFF60C0
"$tools/rwtexture" "$work/DM03/blinker.rwtx" fx_fodbomb_blinker:rgba8:16x16:checker:FF4020FF
"$tools/rwtexture" "$work/DM03/deathray.rwtx" fx_fodbzzt_deathray:rgba8:16x16:gradient:FFFFFFFF
"$tools/rwtexture" "$work/DM03/disco.rwtx" fx_fodbzzt_disco:rgba8:16x16:gradient:FFFFFFFF
"$tools/tonegen" "$work/DM03/fod3_alert.wav" --tempo 400 --wave square --volume 0.4 A5:0.5
"$tools/tonegen" "$work/DM03/fod3_attack.wav" --tempo 200 --wave square --volume 0.5 C3:0.5 G2:1
"$tools/tonegen" "$work/DM03/fod_destroy.wav" --tempo 300 --wave square --volume 0.4 E4:0.5 C4:0.5 G3:1
"$tools/tonegen" "$work/DM03/fod2_alert.wav" --tempo 300 --wave square --volume 0.4 G5:0.5 D6:0.5
"$tools/tonegen" "$work/DM03/bzzt_hum.wav" --tempo 120 --wave square --volume 0.2 A2:1
"$tools/tonegen" "$work/DM03/fod_alert.wav" --tempo 300 --wave square --volume 0.4 B4:0.5 E5:0.5
"$tools/tonegen" "$work/DM03/fod_hit.wav" --tempo 300 --wave square --volume 0.4 D5:0.5 G4:0.8
"$tools/tonegen" "$work/DM03/robo_laugh.wav" --tempo 400 --wave square --volume 0.3 C5:0.5 E5:0.5 C5:0.5
"$tools/tonegen" "$work/DM03/alert.wav" --tempo 300 --wave square --volume 0.4 E5:0.5 A5:0.5
"$tools/tonegen" "$work/DM03/ouch.wav" --tempo 300 --wave square --volume 0.4 C5:0.5 F4:0.8
"$tools/tonegen" "$work/DM03/hum.wav" --tempo 200 --wave sine --volume 0.3 G3:0.5 A3:0.5
# The villager by the yard's start: a figure of its own in sea green with our
# idle, walk, spin, land, jump and hurt animations bound by its table to the
# villagers' states; its two voice lines, and their jaw tracks.
"$tools/rwmodel" character "$work/DM03/folk.dff" --color 40C0A0FF
for a in idle walk spin land jumpstart hit; do
    "$tools/animbuild" skb "$here/hero_$a.anim" "$work/DM03/folk_$a.skb"
done
"$tools/animbuild" atbl "$here/folk.atbl" "$work/DM03/folk.atbl"
"$tools/tonegen" "$work/DM03/hello.wav" --tempo 360 --wave triangle --volume 0.4 E5:1 G5:1 C6:1 G5:1 E5:1 C5:1
"$tools/tonegen" "$work/DM03/thanks.wav" --tempo 360 --wave triangle --volume 0.4 G5:1 C6:1 E6:2
"$tools/trackwrite" "$here/folk.tracks" "$work/DM03" > /dev/null
# The hammer robot in the fodder robots' arena, as in the arena yard.
robo_anims DM03
hammer_robot DM03
cp "$here/DM03.sounds" "$work/DM03/"
"$tools/sndbuild" "$work/DM03/DM03.sounds" "$work/DM03" C_SOUNDS
"$tools/rwmodel" box "$work/DM03/post.dff" --color 8A6A40FF
"$tools/rwmodel" box "$work/DM03/target.dff" --color D04040FF
"$tools/rwmodel" sphere "$work/DM03/bubble.dff" --size 0.4 --segments 10 --color B0E0FFFF
"$tools/rwmodel" box "$work/DM03/reticle.dff" --color 60FF60FF
"$tools/rwmodel" box "$work/DM03/target_lock.dff" --color FF6060FF
"$tools/rwmodel" sphere "$work/DM03/missile_frame.dff" --size 1 --segments 12 --color 80C0FF60
# The NPC glyphs, small and bright above the heads: the talk mark (a
# villager with its talk ready), the other talk mark (a villager with a task
# box but no talk yet), and the stars of a stunned robot, see-through.
"$tools/rwmodel" box "$work/DM03/glyph_talk.dff" --size 0.35 --color FFE040FF
"$tools/rwmodel" box "$work/DM03/glyph_talkother.dff" --size 0.35 --color 60A0FFFF
"$tools/rwmodel" sphere "$work/DM03/glyph_daze.dff" --size 0.5 --segments 6 --color FFFF80A0
"$tools/objwrite" "$here/DM03.txt" "$work/DM03"
cat "$here/DM03.manifest" "$work/DM03/objects.manifest" "$work/DM03/hero.manifest" "$work/DM03/render.manifest" \
    "$work/DM03/sounds.pkg" "$work/DM03/tracks.manifest" > "$work/DM03/DM03.manifest"
# The hall (DM04), reached through the yard's portal: its world, sky, light
# kit and cutscene, the disco floor's tiles, the fruit, the totems and
# jellies, the hero. The cutscene's camera swings a quarter turn round the
# spinning title character in its 2 s, one key a frame (its description gets the keys).
mkdir -p "$work/DM04"
"$tools/rwtexture" "$work/DM04/floor.rwtx" D_FLOOR:rgb565:16x16:checker:90A0B0FF
"$tools/rwtexture" "$work/DM04/wall.rwtx" D_WALL:rgb565:16x16:checker:605878FF
"$tools/rwmodel" level "$work/DM04/world.bsp" --from "$here/DM04.level"
"$tools/rwmodel" sky "$work/DM04/sky.dff" --size 300 --segments 16 --color E0D0F0FF --zenith 503080FF
"$tools/rwmodel" box "$work/DM04/tile_off.dff" --color 606070FF
"$tools/rwmodel" box "$work/DM04/tile_trn.dff" --color E0C040FF
"$tools/rwmodel" box "$work/DM04/tile_on.dff" --color F040C0FF
"$tools/rwmodel" sphere "$work/DM04/fruit.dff" --size 0.5 --segments 10 --color F08020FF
"$tools/rwmodel" box "$work/DM04/tiki.dff" --size 0.3 --color 9A6A3AFF
"$tools/rwmodel" sphere "$work/DM04/jelly.dff" --size 0.8 --segments 10 --color F070C0FF
"$tools/rawasset" "$work/DM04/start.mrkr" f32:0 f32:1 f32:0
hero DM04 D
{
    cat "$here/DM04.render"
    awk 'BEGIN { for (f = 0; f <= 60; ++f) { a = 1.5707963 * f / 60; x = 5 * sin(a); z = -4 + 5 * cos(a);
        printf "camera %d %.4f 2.5 %.4f %.4f -1.5 %.4f 1 35\n", f, x, z, -x, -4 - z } }'
} > "$work/DM04/DM04.render"
"$tools/renderwrite" "$work/DM04/DM04.render" "$work/DM04" > /dev/null
"$tools/objwrite" "$here/DM04.txt" "$work/DM04"
cat "$here/DM04.manifest" "$work/DM04/objects.manifest" "$work/DM04/hero.manifest" "$work/DM04/render.manifest" > "$work/DM04/DM04.manifest"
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
# The crate's debris ("SHRP", docs/particles.md), of the default kind: six
# splinters from the crate's corners (projectiles of the splinter model that
# fly up and out, bounce off the floor three times at 0.4 of their speed
# under a gravity of 14, shrink to 0.6 and fade over the last of their 2.5 s)
# and a particle piece that lays the scorch mark (E_SCORCH_EMIT, custom
# flags 0x301: its own place and velocity, the emitter's settings kept) on
# the floor under the crate's middle.
"$tools/rwmodel" box "$work/DM05/splinter.dff" --size 0.25 --color 8A5A24FF
"$tools/rwtexture" "$work/DM05/scorch.rwtx" E_SCORCH:rgba8:8x8:solid:FFFFFFFF
# A location: kind 0 (an offset from the model's root, turned with it), the
# root bone, the offset, 16 bytes unused.
loc() { echo "u32:0 u32:0 f32:$1 f32:$2 f32:$3 pad:16"; }
# A projectile: id, where it starts.
splinter() {
    echo "u32:4 u32:$1 u32:0 u32:0 f32:2.5 f32:0 id:E_SPLINTER u32:0 $(loc "$2" "$3" "$4") $(loc 0 0 0)" \
        "f32:0.4 u32:3 u32:0x1 u32:0 u32:0 f32:1 f32:0.6 u32:0 u32:0 f32:14"
}
# shellcheck disable=SC2046
"$tools/rawasset" "$work/DM05/crate.shrp" u32:7 id:E_CRATE_SHRP u32:0 \
    $(splinter 1 0.3 0.3 0.3) $(splinter 2 -0.3 0.3 0.3) $(splinter 3 0.3 0.3 -0.3) \
    $(splinter 4 -0.3 0.3 -0.3) $(splinter 5 0.3 -0.2 0) $(splinter 6 -0.3 -0.2 0) \
    u32:3 u32:7 u32:0 u32:0 f32:0.03 f32:0 $(loc 0 -0.58 0) $(loc 0 0 0) \
    pad:8 id:E_SCORCH_SYS pad:300 u32:0x301 pad:48 id:E_SCORCH_EMIT u32:0
# The pause map's pictures.
"$tools/rwtexture" "$work/DM05/map_panel.rwtx" E_MAP_PANEL:rgba8:8x8:solid:102038C8
"$tools/rwtexture" "$work/DM05/map_world.rwtx" E_MAP_WORLD:rgba8:32x32:gradient:3080E0FF
"$tools/rwtexture" "$work/DM05/map_none.rwtx" E_MAP_NONE:rgba8:16x16:checker:707078FF
"$tools/rwtexture" "$work/DM05/map_open.rwtx" E_MAP_OPEN:rgba8:16x16:solid:40A0F0FF
"$tools/rwtexture" "$work/DM05/map_done.rwtx" E_MAP_DONE:rgba8:16x16:gradient:F0C020FF
"$tools/rwtexture" "$work/DM05/map_glow.rwtx" E_MAP_GLOW:rgba8:8x8:solid:FFF8B0FF
"$tools/rwtexture" "$work/DM05/map_sock.rwtx" E_MAP_SOCK:rgba8:16x16:checker:60D060FF
hero DM05 E
"$tools/objwrite" "$here/DM05.txt" "$work/DM05"
cat "$here/DM05.manifest" "$work/DM05/objects.manifest" "$work/DM05/hero.manifest" "$work/DM05/render.manifest" > "$work/DM05/DM05.manifest"

# The practice yard (DM07), which only the characters' run boots into: its
# world with a block to climb, sky and light kit, the crate and the hitch, the
# three characters.
mkdir -p "$work/DM07"
"$tools/rwtexture" "$work/DM07/floor.rwtx" F_FLOOR:rgb565:16x16:checker:A8A098FF
"$tools/rwtexture" "$work/DM07/wall.rwtx" F_WALL:rgb565:16x16:checker:708060FF
"$tools/rwmodel" level "$work/DM07/world.bsp" --from "$here/DM07.level"
"$tools/rwmodel" sky "$work/DM07/sky.dff" --size 300 --segments 16 --color D0D8E8FF --zenith 4060A0FF
"$tools/renderwrite" "$here/DM07.render" "$work/DM07" > /dev/null
"$tools/rawasset" "$work/DM07/start.mrkr" f32:0 f32:1 f32:0
"$tools/rwmodel" box "$work/DM07/crate.dff" --size 0.6 --color B07830FF
"$tools/rwmodel" sphere "$work/DM07/hitch.dff" --size 0.6 --segments 10 --color 909090FF
hero DM07 F
characters DM07 F
"$tools/objwrite" "$here/DM07.txt" "$work/DM07"
cat "$here/DM07.manifest" "$work/DM07/objects.manifest" "$work/DM07/hero.manifest" "$work/DM07/characters.manifest" \
    "$work/DM07/render.manifest" > "$work/DM07/DM07.manifest"
# The robots' yard (DM09): its world, sky and light kit; the sleepy robot,
# the dog master and its puppies and the linked trio, figures of our own in
# their colours with their parts (the sleepy's angry and night lights, the
# trio's bonked and deflating shapes, specks for the lasso's guides), the
# shapes of their blasts, one
# set of animations and a table per kind, their sounds; the hero; then its
# objects and package manifest.
mkdir -p "$work/DM09"
"$tools/rwtexture" "$work/DM09/floor.rwtx" I_FLOOR:rgb565:16x16:checker:A0A0B0FF
"$tools/rwtexture" "$work/DM09/wall.rwtx" I_WALL:rgb565:16x16:checker:686070FF
"$tools/rwmodel" level "$work/DM09/world.bsp" --from "$here/DM09.level"
"$tools/rwmodel" sky "$work/DM09/sky.dff" --size 300 --segments 16 --color E0D8F0FF --zenith 504090FF
"$tools/renderwrite" "$here/DM09.render" "$work/DM09" > /dev/null
"$tools/rawasset" "$work/DM09/start.mrkr" f32:0 f32:1 f32:0
"$tools/rwmodel" character "$work/DM09/sleepy.dff" --color 8070A0FF
"$tools/rwmodel" character "$work/DM09/arf.dff" --color 905830FF
"$tools/rwmodel" character "$work/DM09/puppy.dff" --color D0B070FF
"$tools/rwmodel" character "$work/DM09/pipsy.dff" --color F070B0FF
"$tools/rwmodel" character "$work/DM09/tube.dff" --color F8B0D8FF
"$tools/rwmodel" sphere "$work/DM09/angry.dff" --size 2.6 --segments 10 --color FF202070
"$tools/rwmodel" sphere "$work/DM09/nightlight.dff" --size 0.5 --segments 10 --color FFF080FF
"$tools/rwmodel" box "$work/DM09/speck.dff" --size 0.01 --color 00000000
"$tools/rwmodel" box "$work/DM09/bonked.dff" --size 1.6 --color F090C0FF
"$tools/rwmodel" sphere "$work/DM09/deflate.dff" --size 1.6 --segments 10 --color F0A0D0FF
# The hazards' shapes: a puppy's blast, the trio's fury blast and the bone.
"$tools/rwmodel" sphere "$work/DM09/nukem.dff" --size 1 --segments 12 --color FFA040FF
"$tools/rwmodel" sphere "$work/DM09/tube_blast.dff" --size 1 --segments 12 --color FF80E0FF
"$tools/rwmodel" box "$work/DM09/bone.dff" --size 0.3 --color F0F0E0FF
for a in idle:idle walk:walk spin:spin hit:hit lift:jumplift land:land; do
    "$tools/animbuild" skb "$here/hero_${a#*:}.anim" "$work/DM09/robo_${a%%:*}.skb"
done
for k in sleepy:SleepyTime arf:ArfArf puppy:ArfDog pipsy:Pipsy tube:Pipsy; do
    sed "s/BUILDER/ZNPC_AnimTable_${k#*:}/" "$here/robots.atbl" > "$work/DM09/${k%%:*}.atbl.txt"
    "$tools/animbuild" atbl "$work/DM09/${k%%:*}.atbl.txt" "$work/DM09/${k%%:*}.atbl"
done
"$tools/tonegen" "$work/DM09/st_attack.wav" --tempo 300 --wave square --volume 0.35 G3:0.5 C3:0.8
"$tools/tonegen" "$work/DM09/st_hit.wav" --tempo 300 --wave square --volume 0.4 E4:0.5 A3:0.8
"$tools/tonegen" "$work/DM09/st_beam.wav" --tempo 200 --wave sine --volume 0.25 D3:1 D3:1
"$tools/tonegen" "$work/DM09/arf_attack.wav" --tempo 360 --wave square --volume 0.4 A3:0.5 D3:0.5
"$tools/tonegen" "$work/DM09/arf_groan.wav" --tempo 240 --wave triangle --volume 0.4 F3:1 C3:1
"$tools/tonegen" "$work/DM09/dog_yelp.wav" --tempo 400 --wave square --volume 0.35 C6:0.5 G5:0.5
"$tools/tonegen" "$work/DM09/dog_bang.wav" --tempo 300 --wave square --volume 0.45 C3+G3:1 C2:1
"$tools/tonegen" "$work/DM09/dog_hit.wav" --tempo 300 --wave square --volume 0.4 D5:0.5 G4:0.8
"$tools/tonegen" "$work/DM09/tube_alert.wav" --tempo 300 --wave triangle --volume 0.4 C5:0.5 E5:0.5 G5:0.5
"$tools/tonegen" "$work/DM09/tube_pop.wav" --tempo 400 --wave square --volume 0.4 G5:0.5 C4:0.5
"$tools/tonegen" "$work/DM09/tube_spawn.wav" --tempo 360 --wave triangle --volume 0.4 C4:0.5 G4:0.5 C5:0.5
"$tools/tonegen" "$work/DM09/tube_steam.wav" --tempo 200 --wave sine --volume 0.2 A2:1 A2:1
"$tools/tonegen" "$work/DM09/robo_laugh.wav" --tempo 400 --wave square --volume 0.3 C5:0.5 E5:0.5 C5:0.5
cp "$here/DM09.sounds" "$work/DM09/"
"$tools/sndbuild" "$work/DM09/DM09.sounds" "$work/DM09" I_SOUNDS
hero DM09 I
"$tools/objwrite" "$here/DM09.txt" "$work/DM09"
cat "$here/DM09.manifest" "$work/DM09/objects.manifest" "$work/DM09/hero.manifest" "$work/DM09/render.manifest" \
    "$work/DM09/sounds.pkg" > "$work/DM09/DM09.manifest"
# The yard of gadgets (DM06), reached through the workshop's portal: its
# world, sky and light kit, the door and pendulum's slabs, the boulders, the
# bus, the goo, the teleport boxes (a speck of a model that carries the box's
# animation states, the hero's idle standing for each, and pads to show
# where the boxes stand), the hero; then its objects and package manifest.
mkdir -p "$work/DM06"
"$tools/rwtexture" "$work/DM06/floor.rwtx" F_FLOOR:rgb565:16x16:checker:98A8A0FF
"$tools/rwtexture" "$work/DM06/wall.rwtx" F_WALL:rgb565:16x16:checker:607080FF
"$tools/rwmodel" level "$work/DM06/world.bsp" --from "$here/DM06.level"
"$tools/rwmodel" sky "$work/DM06/sky.dff" --size 300 --segments 16 --color D8E0D0FF --zenith 407060FF
"$tools/renderwrite" "$here/DM06.render" "$work/DM06" > /dev/null
"$tools/rwmodel" box "$work/DM06/slab.dff" --color 8890A8FF
"$tools/rwmodel" box "$work/DM06/blade.dff" --color C0C8D0FF
"$tools/rwmodel" sphere "$work/DM06/ball.dff" --size 0.9 --segments 12 --color 806050FF
"$tools/rwmodel" box "$work/DM06/bus.dff" --color F0B020FF
"$tools/rwmodel" box "$work/DM06/goo.dff" --color 50C040FF
"$tools/rwmodel" box "$work/DM06/pad.dff" --color 4080F0FF
"$tools/rwmodel" sphere "$work/DM06/tbox.dff" --size 0.02 --segments 4 --color 4080F0FF
"$tools/animbuild" skb "$here/hero_idle.anim" "$work/DM06/tbox_anim.skb"
# The far end's robot-spawner machine: a figure of its own in steel, five
# yellow lamps, its table over our idle, spin, walk and hurt, its debris (six
# steel bits flying up and out from its body, bouncing twice) and its blast's
# sphere; and the slick robot: a figure in oil black, its see-through purple
# shield and its table; their sounds.
"$tools/rwmodel" character "$work/DM06/vroon.dff" --color 7888A0FF
"$tools/rwmodel" sphere "$work/DM06/vroon_lamp.dff" --size 0.3 --segments 8 --color FFD040FF --prelit 0.45,-1,0.55
"$tools/animbuild" atbl "$here/vroonex.atbl" "$work/DM06/vroonex.atbl"
"$tools/rwmodel" box "$work/DM06/vroon_bit.dff" --size 0.3 --color 7888A0FF
"$tools/rwmodel" sphere "$work/DM06/vroon_blast.dff" --size 1 --segments 12 --color FFA040FF
vloc() { echo "u32:0 u32:0 f32:$1 f32:$2 f32:$3 pad:16"; }
vbit() {
    echo "u32:4 u32:$1 u32:0 u32:0 f32:2.5 f32:0 id:F_VROON_BIT u32:0 $(vloc "$2" "$3" "$4") $(vloc 0 0 0)" \
        "f32:0.4 u32:2 u32:0x1 u32:0 u32:0 f32:1 f32:0.6 u32:0 u32:0 f32:14"
}
# shellcheck disable=SC2046
"$tools/rawasset" "$work/DM06/vroon.shrp" u32:6 id:vroonexator1000_shrapnel u32:0 \
    $(vbit 1 0.5 1.2 0.5) $(vbit 2 -0.5 1.2 0.5) $(vbit 3 0.5 1.2 -0.5) \
    $(vbit 4 -0.5 1.2 -0.5) $(vbit 5 0.6 0.6 0) $(vbit 6 -0.6 0.6 0)
"$tools/rwmodel" character "$work/DM06/slick.dff" --color 283040FF
"$tools/rwmodel" sphere "$work/DM06/slick_shield.dff" --size 3.6 --segments 12 --color 8040C0A0
"$tools/animbuild" atbl "$here/slick.atbl" "$work/DM06/slick.atbl"
"$tools/tonegen" "$work/DM06/slk_alert.wav" --tempo 300 --wave sine --volume 0.4 D4:0.5 A4:0.5
"$tools/tonegen" "$work/DM06/slk_hit.wav" --tempo 300 --wave square --volume 0.4 F4:0.5 C4:0.8
"$tools/tonegen" "$work/DM06/slk_pop.wav" --tempo 400 --wave triangle --volume 0.5 C6:0.3 G5:0.3 C5:0.6
"$tools/tonegen" "$work/DM06/slk_attack.wav" --tempo 300 --wave sine --volume 0.4 G3:0.5 D4:0.5
"$tools/tonegen" "$work/DM06/vroon_idle.wav" --tempo 400 --wave square --volume 0.2 C3:0.3 R:0.3 C3:0.3
"$tools/tonegen" "$work/DM06/vroon_full.wav" --tempo 300 --wave square --volume 0.5 A5:0.5 E5:0.5
# The hammer robot the machine gives birth to, and the lobber by the portal,
# as in the arena yard, with the lobber's bomb and its splashes and calls.
robo_anims DM06
hammer_robot DM06
robokind DM06 chuck ZNPC_AnimTable_Chuck 4070D0FF "AlertIdle01 0 1" "AlertMove01 1 1" "Attack01 3 1"
"$tools/rwmodel" box "$work/DM06/fx_splat.dff" --size 0.8 --color C06020C0
"$tools/rwmodel" sphere "$work/DM06/fx_bomb.dff" --size 0.4 --segments 8 --color 303030FF
"$tools/rwmodel" sphere "$work/DM06/fx_bubble.dff" --size 1 --segments 10 --color B0E0FF80
"$tools/tonegen" "$work/DM06/chuck_alert.wav" --tempo 300 --wave square --volume 0.4 D5:0.5 A5:0.5
"$tools/tonegen" "$work/DM06/chuck_cock.wav" --tempo 400 --wave square --volume 0.3 G5:0.3
"$tools/tonegen" "$work/DM06/chuck_throw.wav" --tempo 400 --wave triangle --volume 0.4 C6:0.3 G5:0.3
cp "$here/DM06.sounds" "$work/DM06/"
"$tools/sndbuild" "$work/DM06/DM06.sounds" "$work/DM06" F_SOUNDS
hero DM06 F
characters DM06 F
"$tools/objwrite" "$here/DM06.txt" "$work/DM06"
cat "$here/DM06.manifest" "$work/DM06/objects.manifest" "$work/DM06/hero.manifest" "$work/DM06/characters.manifest" \
    "$work/DM06/render.manifest" "$work/DM06/sounds.pkg" > "$work/DM06/DM06.manifest"

# The arena yard (DM08), reached through the portal at the yard of gadgets'
# end: its world, sky and light kit, the three characters, and its seven
# robots, each a 41-bone figure of its own colour with the robots'
# animations (the title character's idle, walk and hurt made over to 41
# bones, and a blow, a throw and a whirl of their own), its own table and
# sounds; the effect models of their shots and clouds and the stunned stars.
mkdir -p "$work/DM08"
"$tools/rwtexture" "$work/DM08/paving.rwtx" H_PAVING:rgb565:16x16:checker:A89890FF
"$tools/rwtexture" "$work/DM08/wall.rwtx" H_WALL:rgb565:16x16:checker:685868FF
"$tools/rwmodel" level "$work/DM08/world.bsp" --from "$here/DM08.level"
"$tools/rwmodel" sky "$work/DM08/sky.dff" --size 300 --segments 16 --color E0D8D0FF --zenith 605080FF
"$tools/renderwrite" "$here/DM08.render" "$work/DM08" > /dev/null
hero DM08 H
characters DM08 H
robo_anims DM08
hammer_robot DM08
robokind DM08 chomper ZNPC_AnimTable_Fodder 70B040FF "Attack01 3 1"
robokind DM08 glove ZNPC_AnimTable_YFist E0E0F0FF "AttackBegin01 4 1" "AttackLoop01 4 1"
robokind DM08 vosh ZNPC_AnimTable_VoshVosh D08020FF "AlertIdle01 0 1" "AttackBegin01 0 2" "Attack01 3 1"
robokind DM08 chuck ZNPC_AnimTable_Chuck 4070D0FF "AlertIdle01 0 1" "AlertMove01 1 1" "Attack01 3 1"
robokind DM08 monsoon ZNPC_AnimTable_Monsoon 606880FF "AlertIdle01 0 1" "AlertMove01 1 1" "AttackBegin01 3 1" \
    "AttackLoop01 0 1"
robokind DM08 critter ZNPC_AnimTable_Fodder F0D060FF "Fidget01 1 1"
"$tools/rwmodel" sphere "$work/DM08/fx_blob.dff" --size 0.35 --segments 8 --color E07020FF
"$tools/rwmodel" box "$work/DM08/fx_splat.dff" --size 0.8 --color C06020C0
"$tools/rwmodel" sphere "$work/DM08/fx_bomb.dff" --size 0.4 --segments 8 --color 303030FF
"$tools/rwmodel" sphere "$work/DM08/fx_cloud.dff" --size 1.6 --segments 10 --color 707890D0
"$tools/rwmodel" sphere "$work/DM08/fx_bubble.dff" --size 1 --segments 10 --color B0E0FF80
"$tools/rwmodel" sphere "$work/DM08/glyph_daze.dff" --size 0.5 --segments 6 --color FFFF80A0
"$tools/tonegen" "$work/DM08/chomp_alert.wav" --tempo 300 --wave square --volume 0.4 E5:0.5 B4:0.5
"$tools/tonegen" "$work/DM08/chomp_bite.wav" --tempo 400 --wave square --volume 0.4 C5:0.3 C4:0.3
"$tools/tonegen" "$work/DM08/robo_hit.wav" --tempo 300 --wave square --volume 0.4 D5:0.5 G4:0.8
"$tools/tonegen" "$work/DM08/glove_alert.wav" --tempo 300 --wave triangle --volume 0.4 A4:0.5 E5:0.5
"$tools/tonegen" "$work/DM08/glove_hover.wav" --tempo 240 --wave sine --volume 0.25 A3:1 B3:1
"$tools/tonegen" "$work/DM08/vosh_alert.wav" --tempo 300 --wave square --volume 0.4 F4:0.5 C5:0.5
"$tools/tonegen" "$work/DM08/chuck_alert.wav" --tempo 300 --wave square --volume 0.4 D5:0.5 A5:0.5
"$tools/tonegen" "$work/DM08/chuck_cock.wav" --tempo 400 --wave square --volume 0.3 G5:0.3
"$tools/tonegen" "$work/DM08/chuck_throw.wav" --tempo 400 --wave triangle --volume 0.4 C6:0.3 G5:0.3
"$tools/tonegen" "$work/DM08/mon_alert.wav" --tempo 200 --wave sine --volume 0.4 C4:0.5 E4:0.5 G4:0.5
"$tools/tonegen" "$work/DM08/mon_light.wav" --tempo 400 --wave square --volume 0.5 C6:0.2 C3:0.6
"$tools/tonegen" "$work/DM08/robo_laugh.wav" --tempo 400 --wave square --volume 0.3 C5:0.5 E5:0.5 C5:0.5
cp "$here/DM08.sounds" "$work/DM08/"
"$tools/sndbuild" "$work/DM08/DM08.sounds" "$work/DM08" H_SOUNDS
"$tools/objwrite" "$here/DM08.txt" "$work/DM08"
cat "$here/DM08.manifest" "$work/DM08/objects.manifest" "$work/DM08/hero.manifest" "$work/DM08/characters.manifest" \
    "$work/DM08/render.manifest" "$work/DM08/sounds.pkg" > "$work/DM08/DM08.manifest"

"$tools/discbuild" "$work/disc.manifest" "$out/disc" > /dev/null
