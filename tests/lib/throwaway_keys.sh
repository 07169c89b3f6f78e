# throwaway_keys FOLDER [authenticode]: signing keys that live only for one test run, in FOLDER
# (with "authenticode", no GnuPG key):
#   ca.pem          a self-signed CA (the root a checker trusts)
#   signer.p12      a code-signing leaf issued by it, with its chain, in PKCS#12
#   password        the PKCS#12 file's password, random, kept only in this file
#   gnupg/          a GnuPG home holding one signing key, whose fingerprint is in gpg-key
# Needs openssl and gpg; prints nothing on success.
throwaway_keys() {
  local dir=$1 gpg=true
  [ "${2-}" = authenticode ] && gpg=false
  mkdir -p "$dir/gnupg" && chmod 700 "$dir/gnupg" || return 1
  (
    set -e
    cd "$dir"
    head -c 24 /dev/urandom | base64 | tr -d '/+=' >password
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=usboffer throwaway test CA" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
      -keyout ca.key -out ca.pem 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=usboffer throwaway test signer/O=usboffer contributors" \
      -keyout signer.key -out signer.csr 2>/dev/null
    printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning >leaf.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -sha256 \
      -extfile leaf.ext -out signer.pem 2>/dev/null
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout file:password \
      -out signer.p12 2>/dev/null
    rm -f ca.key signer.key signer.csr leaf.ext ca.srl
    $gpg || exit 0
    GNUPGHOME=$dir/gnupg gpg --batch --quiet --passphrase '' \
      --quick-generate-key "usboffer throwaway release key <nobody@invalid>" ed25519 sign 1d 2>/dev/null
    GNUPGHOME=$dir/gnupg gpg --batch --with-colons --list-secret-keys 2>/dev/null |
      awk -F: '/^fpr:/ { print $10; exit }' >gpg-key
    [ -s gpg-key ]
  )
}
