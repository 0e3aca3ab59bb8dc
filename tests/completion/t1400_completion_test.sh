#!/usr/bin/env bash
# The bash completion offers every command that t1400's own help lists, every setting that
# 't1400 help set' lists, and the snapshot names of the image T1400_IMAGE names. Arguments: the completion file, the t1400 binary.
set -euo pipefail
source "$1"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

listed=$("$2" help | awk 'NR > 1 && /^  [a-z]/ {print $1}' | sort | tr '\n' ' ')
COMP_WORDS=(t1400 "")
COMP_CWORD=1
_t1400
offered=$(printf '%s\n' "${COMPREPLY[@]}" | grep -v '^--' | sort | tr '\n' ' ')
[[ $listed == "$offered" ]] || { echo "help lists: $listed; completion offers: $offered"; exit 1; }

listed=$("$2" help set | awk '/^  [a-z]/ {print $1}' | sort | tr '\n' ' ')
COMP_WORDS=(t1400 set "")
COMP_CWORD=2
_t1400
offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
[[ $listed == "$offered" ]] || { echo "help set lists: $listed; completion offers: $offered"; exit 1; }
COMP_WORDS=(t1400 set UPPER_RAM z)
COMP_CWORD=3
_t1400
[[ "${COMPREPLY[*]}" == "zeros" ]] || { echo "upper RAM values offered: ${COMPREPLY[*]}"; exit 1; }

export T1400_IMAGE="$folder/m.img"
mkdir "$folder/m.snapshots"
touch "$folder/m.snapshots/before.img" "$folder/m.snapshots/bare.img" "$folder/m.snapshots/other.txt"
COMP_WORDS=(t1400 restore b)
COMP_CWORD=2
_t1400
[[ "${COMPREPLY[*]}" == "bare before" ]] || { echo "snapshot names offered: ${COMPREPLY[*]}"; exit 1; }

# Where a host file is wanted the function offers nothing, and bash's file name completion,
# which the registration asks for, takes over.
[[ $(complete -p t1400) == *"-o default"* ]] || { echo "t1400 completion falls back to no file names"; exit 1; }
for words in "run C" "trace -- C" "memory --png C" "screen --png C" "prompt --keys C" "run --keys C"; do
    read -ra COMP_WORDS <<<"t1400 $words"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _t1400
    ((${#COMPREPLY[@]} == 0)) || { echo "t1400 $words offers ${COMPREPLY[*]} instead of file names"; exit 1; }
done

for command in prompt run trace; do
    COMP_WORDS=(t1400 "$command" --k)
    COMP_CWORD=2
    _t1400
    [[ "${COMPREPLY[*]}" == "--keys" ]] || { echo "t1400 $command --k offers ${COMPREPLY[*]}"; exit 1; }
done
