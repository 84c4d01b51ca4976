# zsh -f zsh_complete.zsh FPATH_DIR "typed words" EXPECTED...: completes the words in an interactive zsh
# and waits (up to 30 s, compinit is slow on a loaded machine) until every expected word has been offered.
zmodload zsh/zpty
dir=$1 typed=$2; shift 2
zpty z zsh -f -i
zpty -w z "fpath=($dir \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w -n z "$typed"$'\t'
out=""
for i in {1..150}; do
  while zpty -r -t z chunk; do out+=$chunk; done
  out=${out//$'\e'\[[0-9;?]#[a-zA-Z]/}
  ok=1
  for want in "$@"; do [[ $out == *[^a-z-]${want}[^a-z-]* || $out == *[^a-z-]${want} ]] || ok=0; done
  (( ok )) && break
  sleep 0.2
done
zpty -d z
(( ok )) || { print -r -- "zsh: $typed<TAB> did not offer $*: ${out//[^[:print:]]/}"; exit 1; }
