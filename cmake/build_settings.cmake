# The addresses where users find the makers: the Web dialog's two buttons, the Windows
# README and the Debian package's maintainer.
set(VELMORA_WEBSITE_URL "https://velmora.example/" CACHE STRING
    "The web site the Web dialog's Website button opens")
set(VELMORA_CONTACT_ADDRESS "support@velmora.example" CACHE STRING
    "The mail address the Web dialog's Contact button writes to")
