# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for corvane-cli.
# Commands, subcommands and options come from the program's own command table
# (corvane-cli --completion-data), so every command it has is completed, and
# nothing here needs to change when one is added.

_corvane_cli() {
  local program=${COMP_WORDS[0]}
  # The program as typed (a build tree's works too), else the one on PATH.
  [[ $program == */* && -x $program ]] || program=corvane-cli
  local data
  data=$("$program" --completion-data 2>/dev/null) || return 0

  # The table: commands by path, options that take a value (with its name)
  # and the words of those that take a fixed set, flags, the first
  # argument's name, and words for arguments with the places they take.
  local -A commands=() values=() optwords=() flags=() argument=() fieldwords=()
  local -a argwords=()
  local root="" kind path name value rest
  while IFS=$'\t' read -r kind path name value rest; do
    case $kind in
      command) commands[$path]=1; [[ -n $root ]] || root=$path ;;
      option) values["$path $name"]=$value ;;
      option-words) optwords["$path $name"]=$value ;;
      flag) flags["$path $name"]=1 ;;
      argument) [[ -n ${argument[$path]-} ]] || argument[$path]=$name ;;
      argument-words) argwords+=("$path"$'\t'"$value"$'\t'"$rest") ;;  # path, first, last, words
      argument-values) fieldwords["$path $value"]=$rest ;;                # by path and FIELD=
    esac
  done <<<"$data"
  [[ -n $root ]] || return 0

  # The words up to the cursor, split on blanks only: "--mask=255.255.0.0"
  # stays one word, whatever COMP_WORDBREAKS holds.
  local line=${COMP_LINE:0:COMP_POINT} words
  read -ra words <<<"$line"
  [[ $line == *[[:blank:]] || ${#words[@]} -eq 0 ]] && words+=("")
  local cur=${words[-1]}

  # Walk the words before the cursor: command words extend the path, an
  # option that takes a value swallows the next word, "--" ends the options.
  # "help COMMAND" names one command and nothing more.
  local cmd=$root i=1 w positionals=0 after=0 pending="" helping=0
  for ((i = 1; i < ${#words[@]} - 1; i++)); do
    w=${words[i]}
    if [[ -n $pending ]]; then
      pending=""
    elif ((i == 1)) && [[ $w == help ]]; then
      helping=1
    elif ((after || helping)) || [[ $w != -* ]]; then
      if ((positionals == 0 && !helping)) && [[ -n ${commands["$cmd $w"]-} ]]; then
        cmd="$cmd $w"
      else
        positionals=$((positionals + 1))
      fi
    elif [[ $w == -- ]]; then
      after=1
    elif [[ $w != *=* && -n ${values["$cmd $w"]-} ]]; then
      pending=$w
    fi
  done

  local -a candidates=()
  local files=0 key option=""
  if ((helping)); then
    if ((positionals == 0)); then
      for key in "${!commands[@]}"; do
        [[ $key == "$root "* && $key != "$root "*" "* ]] && candidates+=("${key##* }")
      done
    fi
    COMPREPLY=($(compgen -W "${candidates[*]}" -- "$cur"))
    return 0
  elif [[ -n $pending ]]; then
    option=$pending
    value=${values["$cmd $pending"]}
  elif ((!after)) && [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    value=${values["$cmd $option"]-}
    cur=${cur#*=}
    # bash completes the part after "=" when "=" breaks words.
    [[ $COMP_WORDBREAKS == *=* ]] || cur=${words[-1]}
  elif ((!after)) && [[ $cur == -* ]]; then
    for key in "${!values[@]}" "${!flags[@]}"; do
      [[ ${key% *} == "$cmd" ]] && candidates+=("${key##* }")
    done
    candidates+=(--help)
    COMPREPLY=($(compgen -W "${candidates[*]}" -- "$cur"))
    return 0
  else
    value=""
    if ((positionals == 0)); then
      for key in "${!commands[@]}"; do
        [[ $key == "$cmd "* && $key != "$cmd "*" "* ]] && candidates+=("${key##* }")
      done
      [[ $cmd == "$root" ]] && candidates+=(help)
    fi
    [[ ${argument[$cmd]-} == *FILE* ]] && files=1
    # Words for the argument at this place; once "FIELD=" is typed, the
    # words its value takes, whole ("timeMode=sntp": trimmed below).
    local entry at first last list field=${cur%%=*}= w
    for entry in "${argwords[@]}"; do
      IFS=$'\t' read -r at first last list <<<"$entry"
      [[ $at == "$cmd" ]] && ((positionals >= first)) || continue
      [[ $last == any ]] || ((positionals <= last)) || continue
      if [[ $cur != *=* ]]; then
        candidates+=($list)
      elif [[ " $list " == *" $field "* ]]; then
        for w in ${fieldwords["$cmd $field"]-}; do candidates+=("$field$w"); done
      fi
    done
  fi
  # An option's fixed set of values.
  [[ -n $option ]] && candidates+=(${optwords["$cmd $option"]-})
  # Values and arguments that name files are completed as file names.
  [[ $value == *FILE* || $value == *PATH* || $value == DIR* ]] && files=1
  if ((files)); then
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    candidates+=($(compgen -f -- "$cur"))
  fi
  COMPREPLY=($(compgen -W "${candidates[*]}" -- "$cur"))
  # A whole FIELD=VALUE candidate loses what bash keeps of the word: all up
  # to its last word-break character ("=" and ":" as a rule).
  if [[ $cur == *=* && -z $option ]]; then
    local kept=$cur
    while [[ -n $kept && $COMP_WORDBREAKS != *"${kept: -1}"* ]]; do kept=${kept%?}; done
    [[ -z $kept ]] || COMPREPLY=("${COMPREPLY[@]#"$kept"}")
  fi
  # FIELD= is followed by its value, not by a space.
  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
  return 0
}

complete -F _corvane_cli corvane-cli
