export default {
  title: 'Palīdziet mums ātrāk labot kļūdas',
  body: 'Ja kaut kas noiet greizi, anonīmi avāriju ziņojumi palīdz mums ātri atrast un novērst problēmu. Mēs vācam arī pamata lietojuma datus, lai saprastu, kuras funkcijas ir vissvarīgākās.',
  whatWeCollect: 'Ko mēs vācam:',
  collectList: 'avāriju ziņojumus ar kļūdu informāciju, lietotnes versiju, operētājsistēmu un anonīmus funkciju lietojuma skaitītājus. Nekādu telemetrijas vērtību, nekādu Starlink datu, nekādas personiskas informācijas.',
  closing: 'Tas tieši uzlabo Quilm kvalitāti un uzticamību visiem. Jo vairāk mēs zinām par kļūmēm, jo ātrāk varam tās novērst.',
  decline: 'Nē, paldies',
  accept: 'Piekrītu',
  note: 'To jebkurā laikā var mainīt iestatījumos',
};
