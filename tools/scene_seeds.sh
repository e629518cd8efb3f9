# Sourced by tools/gallery.sh and tools/measure-recording.sh: one seed for each of the seven scene
# kinds, whose run starts with a scene of that kind.
#
# A run's first scene is the kind that its first random number picks, random_number() % 7 in the
# order of the builders' table in src/driver/main_cycle.cpp, from the generator in
# src/driver/random.cpp (C's reference rand: state = state x 1103515245 + 12345, the number is
# state / 65536 % 32768). The seeds were found by `bash tools/gallery.sh --search`: for each kind,
# the lowest seed whose first scene is of that kind and whose gallery recording keeps under the
# size each file of the gallery may have.

scene_kinds=(cube_nest globe digital_clock analog_clock star_burst hand_mixer box_fan)
# The kind's seed, in the order of scene_kinds.
scene_seeds=(5 8 3 1 4 2 17)
# The clocks show ten past ten, as the README's snapshots do.
scene_start_time=10:08:00

# The kind (its place in scene_kinds) of the first scene of a run with seed $1.
first_scene_kind() {
    local state=$(((($1 * 1103515245) + 12345) % 4294967296))
    echo $(((state / 65536 % 32768) % 7))
}
